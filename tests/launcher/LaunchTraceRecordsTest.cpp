/*
 * Pins the JSON text of the launch trace records byte for byte, and the way that text is read
 * back. Hand-written golden strings are compared with what ToJsonText gives for filled and for new
 * records, and ParseJsonText then reads the same strings, so writer and reader are held to one
 * format. Further tests give the reader partial and malformed input, and the writer invalid UTF-8
 * and control characters. The last test takes one LaunchTraceStateWriter through a chain of
 * changes, with ToJsonText as its yardstick.
 */
#include "launcher/LaunchTraceRecords.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/base/Json.h"

namespace {

using namespace Quorvel::Launcher;

// The arguments follow the member order of LaunchTraceStageData, since the aggregate is filled by
// position: swapping members there would silently swap values here wherever the types still
// convert.
LaunchTraceStageData Step(std::string stage, int cost, bool ok, std::string code = "") {
    return LaunchTraceStageData{std::move(stage), cost, ok, std::move(code)};
}

// uid and completed are left alone on purpose: the golden text shows them as "" and false, so it
// also covers members that nobody set.
LaunchTraceState SampleState() {
    LaunchTraceState s;
    s.trace_id = "1767225600000_0123456789ab";
    s.install_id = "anon_00112233445566778899aabbccddeeff";
    s.platform = "android";
    s.channel = "velmarsk";
    s.app_version = 9;
    s.game_version = "1.2.3";
    s.env = "prod";
    s.started_at = 1767225600000;
    s.last_stage = "update_manifest";
    s.stages = {Step("launcher_start", 0, true),
                Step("package_initialize", 30000, false, "timeout")};
    return s;
}

// ver is not assigned, so the "ver":1 at the head of the golden text comes from the record's own
// default.
LaunchTraceEvent SampleEvent() {
    LaunchTraceEvent e;
    e.event_id = "evt_1767225601000_fedcba987654";
    e.trace_id = "1767225600000_0123456789ab";
    e.install_id = "anon_00112233445566778899aabbccddeeff";
    e.uid = "u42";
    e.platform = "android";
    e.env = "prod";
    e.channel = "velmarsk";
    e.app_ver = "9";
    e.game_ver = "1.2.3";
    e.type = "stage_failed";
    e.stage = "update_manifest";
    e.time = 1767225601000;
    e.cost_ms = 1000;
    e.code = "manifest_update_failed";
    e.message = "Update package manifest failed";
    e.host = "cdn.quorvel.example";
    e.path_hash = "cbf29ce484222325";
    e.network = "ReachableViaLocalAreaNetwork";
    e.device = "Phone";
    e.os = "Android OS 14";
    e.sdk_ver = "2022.3.9";
    e.steps = {Step("launcher_start", 0, true)};
    return e;
}

// Compared as plain text, so member order and the absence of spaces count. A member that is added,
// renamed or moved in the record needs the same change here and in SampleState.
const char* const kStateJson =
    R"({"trace_id":"1767225600000_0123456789ab","install_id":"anon_00112233445566778899aabbccddeeff",)"
    R"("uid":"","platform":"android","channel":"velmarsk","app_version":9,"game_version":"1.2.3",)"
    R"("env":"prod","started_at":1767225600000,"last_stage":"update_manifest","completed":false,)"
    R"("stages":[{"stage":"launcher_start","cost_ms":0,"ok":true,"code":""},)"
    R"({"stage":"package_initialize","cost_ms":30000,"ok":false,"code":"timeout"}]})";

// Also used as a building block: the queue and batch checks wrap this exact text in their own
// brackets.
const char* const kEventJson =
    R"({"ver":1,"event_id":"evt_1767225601000_fedcba987654","trace_id":"1767225600000_0123456789ab",)"
    R"("install_id":"anon_00112233445566778899aabbccddeeff","uid":"u42","platform":"android",)"
    R"("env":"prod","channel":"velmarsk","app_ver":"9","game_ver":"1.2.3","type":"stage_failed",)"
    R"("stage":"update_manifest","time":1767225601000,"cost_ms":1000,"code":"manifest_update_failed",)"
    R"("message":"Update package manifest failed","host":"cdn.quorvel.example",)"
    R"("path_hash":"cbf29ce484222325","network":"ReachableViaLocalAreaNetwork","device":"Phone",)"
    R"("os":"Android OS 14","sdk_ver":"2022.3.9",)"
    R"("steps":[{"stage":"launcher_start","cost_ms":0,"ok":true,"code":""}]})";

TEST(LaunchTraceRecordsTest, GoldenJsonOfEachRecord) {
    EXPECT_EQ(ToJsonText(Step("load_font", 12, false, "timeout")),
              R"({"stage":"load_font","cost_ms":12,"ok":false,"code":"timeout"})");
    EXPECT_EQ(ToJsonText(SampleState()), kStateJson);
    EXPECT_EQ(ToJsonText(SampleEvent()), kEventJson);

    // The stored queue and the batch request hold the same events under different names: "events"
    // without a version, "items" after "ver":1.
    LaunchTraceQueue queue;
    queue.events = {SampleEvent()};
    EXPECT_EQ(ToJsonText(queue), std::string(R"({"events":[)") + kEventJson + "]}");

    LaunchTraceBatchRequest batch;
    batch.items = {SampleEvent()};
    EXPECT_EQ(ToJsonText(batch), std::string(R"({"ver":1,"items":[)") + kEventJson + "]}");
}

// Empty members are written out and not skipped, so a reader finds the same set of names in a new
// record as in a full one.
TEST(LaunchTraceRecordsTest, NewRecordsWriteEmptyTextsAndLists) {
    EXPECT_EQ(ToJsonText(LaunchTraceStageData{}),
              R"({"stage":"","cost_ms":0,"ok":false,"code":""})");
    EXPECT_EQ(ToJsonText(LaunchTraceState{}),
              R"({"trace_id":"","install_id":"","uid":"","platform":"","channel":"",)"
              R"("app_version":0,"game_version":"","env":"","started_at":0,"last_stage":"",)"
              R"("completed":false,"stages":[]})");
    EXPECT_EQ(ToJsonText(LaunchTraceEvent{}),
              R"({"ver":1,"event_id":"","trace_id":"","install_id":"","uid":"","platform":"",)"
              R"("env":"","channel":"","app_ver":"","game_ver":"","type":"","stage":"","time":0,)"
              R"("cost_ms":0,"code":"","message":"","host":"","path_hash":"","network":"",)"
              R"("device":"","os":"","sdk_ver":"","steps":[]})");
    EXPECT_EQ(ToJsonText(LaunchTraceQueue{}), R"({"events":[]})");
    EXPECT_EQ(ToJsonText(LaunchTraceBatchRequest{}), R"({"ver":1,"items":[]})");
}

TEST(LaunchTraceRecordsTest, ReadBackKeepsEveryFieldAndTheStageOrder) {
    EXPECT_EQ(ParseJsonText<LaunchTraceState>(kStateJson), SampleState());
    EXPECT_EQ(ParseJsonText<LaunchTraceEvent>(kEventJson), SampleEvent());
    LaunchTraceQueue queue;
    // The second event is a default one, which shows that an empty record keeps its place in the
    // list.
    queue.events = {SampleEvent(), LaunchTraceEvent{}};
    EXPECT_EQ(ParseJsonText<LaunchTraceQueue>(ToJsonText(queue)), queue);
}

// Two ways of having no value: an absent member leaves the default alone, so ver stays 1 for "{}",
// while an explicit null for a text or a list reads as empty instead of throwing.
TEST(LaunchTraceRecordsTest, MissingMembersKeepDefaultsAndNullTextsReadEmpty) {
    const auto state =
        ParseJsonText<LaunchTraceState>(R"({"trace_id":"t","uid":null,"stages":null})");
    EXPECT_EQ(state.trace_id, "t");
    EXPECT_EQ(state.uid, "");
    EXPECT_TRUE(state.stages.empty());
    EXPECT_EQ(ParseJsonText<LaunchTraceEvent>("{}").ver, 1);
}

// Covers wrong top-level kinds, wrong member types and numbers that do not fit. 3000000000 lies
// above 2147483647 and -2147483649 is one below the smallest 32-bit int, so both must throw and
// not wrap around. Nothing is converted either: "9" is no number, 1 is no bool and 1.5 is no
// integer.
TEST(LaunchTraceRecordsTest, TextsThatAreNotTheRecordAreRejected) {
    const char* const bad[] = {
        "not json",
        "[]",
        "42",
        R"({"trace_id":5})",
        R"({"app_version":"9"})",
        R"({"app_version":3000000000})",
        R"({"started_at":1.5})",
        R"({"completed":1})",
        R"({"stages":{}})",
        R"({"stages":[{"cost_ms":-2147483649}]})",
        R"({"stages":[7]})",
    };
    for (const char* text : bad) {
        EXPECT_ANY_THROW(ParseJsonText<LaunchTraceState>(text)) << text;
    }
}

TEST(LaunchTraceRecordsTest, InvalidUtf8InTextsIsWrittenAsReplacementCharacter) {
    LaunchTraceStageData step;
    // 0xff can never occur in UTF-8 and 0xc3 is a lead byte with nothing after it. Each gives its
    // own U+FFFD (ef bf bd), hence two of them after "bad".
    step.code = std::string("bad\xff") + "\xc3";
    EXPECT_EQ(
        ToJsonText(step),
        "{\"stage\":\"\",\"cost_ms\":0,\"ok\":false,\"code\":\"bad\xef\xbf\xbd\xef\xbf\xbd\"}");
}

TEST(LaunchTraceRecordsTest, TextsAreEscapedAsJsonAndReadBackUnchanged) {
    std::string text;
    // Runs from 1 to 0x7f, which takes in the control characters, the quote, the backslash and
    // DEL. Zero is left out.
    for (int c = 1; c < 0x80; ++c) {
        text.push_back(static_cast<char>(c));
    }
    text += "\xc3\xa9\xf0\x9f\x98\x80";  // "é😀" stay as UTF-8
    LaunchTraceStageData step;
    step.stage = text;
    const std::string json = ToJsonText(step);
    // The escaped text is taken from the JSON library's own dump, so the test demands the same
    // escapes as the library without spelling out 127 of them; the other members are fixed text.
    EXPECT_EQ(json, "{\"stage\":" + platform::OrderedJson(text).dump() +
                        R"(,"cost_ms":0,"ok":false,"code":""})");
    EXPECT_EQ(ParseJsonText<LaunchTraceStageData>(json).stage, text);
}

// A launch's saves: the writer keeps the text of the stages written before
// and must still give ToJsonText's bytes after each change, also when the
// trace was replaced by one with fewer stages or other texts.
TEST(LaunchTraceRecordsTest, StateWriterWritesWhatToJsonTextWrites) {
    // One writer serves all the steps, because what it keeps from one Write to the next is the
    // thing under test. A fresh writer for each step would prove nothing about that.
    LaunchTraceStateWriter writer;
    LaunchTraceState state = SampleState();
    EXPECT_EQ(writer.Write(state), kStateJson);

    // The changes add up, since each works on the state the previous one left: the list goes from
    // 2 stages to 3, then 5, then 1, 0 and 1 again. Reordering the rows changes what they test.
    // The lambdas capture nothing, which is what lets them convert to plain function pointers.
    const struct {
        const char* what;
        void (*change)(LaunchTraceState&);
    } steps[] = {
        {"header member changed", [](LaunchTraceState& s) { s.last_stage = "load\n\"x\""; }},
        {"one stage added", [](LaunchTraceState& s) { s.stages.push_back(Step("a", 1, true)); }},
        {"nothing changed", [](LaunchTraceState&) {}},
        {"two stages added, invalid UTF-8",
         [](LaunchTraceState& s) {
             s.stages.push_back(Step("b\xff", 2, false, "c\\"));
             s.stages.push_back(Step("\xe6\xb5\x8b", 3, true));
         }},
        {"uid and completed", [](LaunchTraceState& s) { s.uid = "u1"; s.completed = true; }},
        {"stages replaced by fewer", [](LaunchTraceState& s) { s.stages = {Step("z", 9, true)}; }},
        {"stages emptied", [](LaunchTraceState& s) { s.stages.clear(); }},
        {"first stage of an empty list", [](LaunchTraceState& s) { s.stages = {Step("y", 0, true)}; }},
    };
    for (const auto& step : steps) {
        step.change(state);
        EXPECT_EQ(writer.Write(state), ToJsonText(state)) << step.what;
    }

    // Reset: a new trace whose list is as long as the old one but differs.
    LaunchTraceState other = SampleState();
    // The state above ended with the single stage "y", so this list has the same length and its
    // size alone cannot tell the two traces apart.
    other.stages = {Step("other", 5, false, "e")};
    writer.Reset();
    EXPECT_EQ(writer.Write(other), ToJsonText(other));
    // A second Write of an unchanged trace, this time read back to show that the text is still a
    // complete record.
    EXPECT_EQ(ParseJsonText<LaunchTraceState>(writer.Write(other)), other);
}

}  // namespace
