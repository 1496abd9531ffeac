// The event and property API: each input form, its null and empty cases,
// the removal of object values, and what reaches the bridge.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "analytics/ZDBEvent.h"
#include "analytics/ZeltoDBAndroidAgent.h"
#include "tests/analytics/AnalyticsFixture.h"

namespace {

using namespace Quorvel::Analytics;
using platform::OrderedJson;
using platform::android::AndroidValue;

// Runs the event and mutation calls against a recording bridge and compares what was recorded, as
// text. Each row of the main table pairs a call with its exact expected text; the bridge is
// cleared before a row runs, and Sent() joins the reportEvent and reportCustom calls made since.
// Inputs are dictionaries, JSON text and C++ objects that become JSON through to_json. A second
// table holds inputs that must throw and leave nothing recorded, and the last test runs the filter
// alone, without the bridge.
struct Player {
    std::string name;
    int level = 0;
};
// Found by argument-dependent lookup, so it has to stay in Player's namespace. "guild" is an
// object on purpose: Player{"ann", 4} must go out as name and level only.
void to_json(OrderedJson& j, const Player& p) {
    j = OrderedJson{{"name", p.name}, {"level", p.level}, {"guild", {{"id", 3}}}};
}

// Holds a number, an object, a list with an object inside and a null. Only "nested" is an object
// at the top level, so count, list and none are expected to be sent.
ZDBDictionary Mixed() {
    ZDBDictionary d;
    d["count"] = 3;
    d["nested"] = OrderedJson{{"x", 1}};
    d["list"] = OrderedJson::array({OrderedJson{{"y", 2}}, nullptr});
    d["none"] = nullptr;
    return d;
}

struct Case {
    const char* name;
    // Some rows capture the test's locals by reference, so a call must run before that test
    // returns.
    std::function<void()> call;
    // "reportEvent(name, text)" / "reportCustom(type, operate, text)"; "" = nothing sent
    std::string sent;
};

class ZDBEventTest : public testsupport::AnalyticsFixture {
protected:
    std::string Sent() {
        std::string out;
        for (const auto& c : bridge_.Calls()) {
            // Other bridge methods are skipped, so whatever else the bridge recorded cannot upset
            // the comparison.
            if (c.method != "reportEvent" && c.method != "reportCustom")
                continue;
            out += c.method + "(";
            for (std::size_t i = 0; i < c.args.size(); ++i)
                out += (i ? ", " : "") + c.args[i].ToString();
            // Calls are joined with no separator and none is dropped, so a report sent twice gives
            // a text that matches no row.
            out += ")";
        }
        return out;
    }
};

TEST_F(ZDBEventTest, EachFormSendsOneCallOrNothing) {
    // Both are empty but still carry the type Player, which sets them apart from the bare nullptr
    // and std::nullopt rows.
    const std::shared_ptr<Player> nobody;
    const std::optional<Player> none;
    // Null input is treated in two ways: an event still goes out with {}, a mutation sends
    // nothing. An empty name stops the dictionary form but not the object or text forms. In
    // reportCustom the first number is 1 for user and 2 for device; the second is 1 for set, 2 for
    // add and 3 for set once.
    const Case cases[] = {
        {"dictionary drops the nested object only", [] { ZDBEvent::ReportEvent("e", Mixed()); },
         R"(reportEvent("e", "{\"count\":3,\"list\":[{\"y\":2},null],\"none\":null}"))"},
        {"null dictionary gives {}", [] { ZDBEvent::ReportEvent("e", std::nullopt); },
         R"(reportEvent("e", "{}"))"},
        {"empty name with a dictionary: nothing", [] { ZDBEvent::ReportEvent("", Mixed()); }, ""},
        {"object by its to_json, object member dropped",
         [] { ZDBEvent::ReportEvent("", Player{"ann", 4}); },
         R"(reportEvent("", "{\"name\":\"ann\",\"level\":4}"))"},
        {"null object pointer gives {}", [&] { ZDBEvent::ReportEvent("e", nobody); },
         R"(reportEvent("e", "{}"))"},
        {"nullopt object gives {}", [&] { ZDBEvent::ReportEvent("e", none); },
         R"(reportEvent("e", "{}"))"},
        {"nullptr gives {}", [] { ZDBEvent::ReportEvent("e", nullptr); }, R"(reportEvent("e", "{}"))"},
        {"JSON text keeps text order", [] { ZDBEvent::ReportEvent("", "{\"b\":1, \"a\":{\"c\":2}}"); },
         R"(reportEvent("", "{\"b\":1}"))"},
        {"empty JSON text: nothing", [] { ZDBEvent::ReportEvent("e", ""); }, ""},
        {"set user from text", [] { ZDBEvent::ReportSetUser("{\"vip\":true}"); },
         R"(reportCustom(1, 1, "{\"vip\":true}"))"},
        {"set once user", [] { ZDBEvent::ReportSetOnceUser("{\"a\":1}"); },
         R"(reportCustom(1, 3, "{\"a\":1}"))"},
        {"add user", [] { ZDBEvent::ReportAddUser("{\"a\":1}"); }, R"(reportCustom(1, 2, "{\"a\":1}"))"},
        {"set device", [] { ZDBEvent::ReportSetDevice("{\"a\":1}"); },
         R"(reportCustom(2, 1, "{\"a\":1}"))"},
        {"set once device", [] { ZDBEvent::ReportSetOnceDevice("{\"a\":1}"); },
         R"(reportCustom(2, 3, "{\"a\":1}"))"},
        {"add device from a dictionary", [] { ZDBEvent::ReportAddDevice(ZDBDictionary{{"n", 5}}); },
         R"(reportCustom(2, 2, "{\"n\":5}"))"},
        {"null dictionary mutation: nothing", [] { ZDBEvent::ReportSetUser(std::nullopt); }, ""},
        {"empty text mutation: nothing", [] { ZDBEvent::ReportAddDevice(""); }, ""},
        {"null object mutation: nothing",
         [&] { ZDBEvent::ReportMutation(ZeltoDBMutationType::User, ZeltoDBMutationOperate::Set, nobody); },
         ""},
        {"object mutation",
         [] {
             // The enum form must arrive as the same numbers as the named calls: Device and Add
             // give 2, 2.
             ZDBEvent::ReportMutation(ZeltoDBMutationType::Device, ZeltoDBMutationOperate::Add,
                                      Player{"b", 1});
         },
         R"(reportCustom(2, 2, "{\"name\":\"b\",\"level\":1}"))"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bridge_.ClearCalls();
        c.call();
        EXPECT_EQ(Sent(), c.sent);
    }
}

TEST_F(ZDBEventTest, InputThatIsNoObjectThrowsAndSendsNothing) {
    // The number and the list are valid JSON but not objects. The text "null" throws as well,
    // while a nullptr object sends {}.
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"array text", [] { ZDBEvent::ReportEvent("e", "[1,2]"); }},
        {"malformed text", [] { ZDBEvent::ReportSetUser("{\"a\":"); }},
        {"null text", [] { ZDBEvent::ReportSetUser("null"); }},
        {"number object", [] { ZDBEvent::ReportEvent("e", 5); }},
        {"list object", [] { ZDBEvent::ReportEvent("e", std::vector<int>{1, 2}); }},
    };
    for (const auto& [name, call] : cases) {
        SCOPED_TRACE(name);
        bridge_.ClearCalls();
        EXPECT_ANY_THROW(call());
        // The throw has to come before the bridge is reached; a half-made report would show up
        // here.
        EXPECT_EQ(Sent(), "");
    }
}

TEST_F(ZDBEventTest, TheGamesOwnDataIsNotChanged) {
    const auto d = Mixed();
    ZDBEvent::ReportEvent("e", d);
    // The report leaves "nested" out, so this would be 0 if the filter worked on the caller's
    // dictionary instead of a copy.
    EXPECT_EQ(d.count("nested"), 1u);
}

TEST(JObjectVerifyTest, DropsTopLevelObjectsOnly) {
    auto j = OrderedJson::parse(R"({"a":{"b":1},"c":[{"d":{}}],"e":null,"f":"x","g":{}})");
    // Works in place. "a" and the empty "g" go because their values are objects; the object in the
    // list "c" stays, as the filter does not descend.
    JObjectVerifyExtension::Verify(j);
    EXPECT_EQ(j.dump(), R"({"c":[{"d":{}}],"e":null,"f":"x"})");
}

}  // namespace
