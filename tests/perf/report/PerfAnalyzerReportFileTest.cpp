// The report file and its meta header: the file layout byte by byte, the
// header of a running period read back field by field (facts taken at the
// period's start, live figures, the label list only while the serializer
// runs), the storage and version conversions, the period number, and the
// splitter's answers to damaged files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "perf/PerfAnalyzer.h"
#include "perf/PerfAnalyzerHost.h"
#include "perf/capture/PerfAnalyzerCrash.h"
#include "perf/capture/PerfAnalyzerCustomLabel.h"
#include "perf/report/ByteBuffer.h"
#include "perf/report/PerfAnalyzerMetaHeader.h"
#include "perf/report/PerfAnalyzerReportFile.h"
#include "perf/report/PerfAnalyzerSaveReport.h"
#include "perf/report/PerfAnalyzerSerialize.h"
#include "perf/report/ReportErrors.h"
#include "perf/report/live/PerfAnalyzerPerfDog.h"
#include "platform/engine/Player.h"
#include "platform/engine/Random.h"
#include "tests/perf/capture/CaptureFixture.h"

namespace perftest {
namespace {

using namespace Quorvel::Perf;
using Bytes = std::vector<std::uint8_t>;
using ReportType = PerfAnalyzerSaveReport::ReportType;

// Cuts the raw buffer at the write index. The backing array can be larger than what was written,
// so comparing it whole would also compare unused capacity.
Bytes Written(const ByteBuffer& b) {
    const auto raw = b.RawBuffer();
    return {raw.begin(), raw.begin() + b.WriteIndex()};
}

// Encodes a header built by hand, so the format tests need no running analyzer. The fixture's
// HeaderBytes takes the live path instead, and one test compares the two outputs.
Bytes MetaBytes(const PerfAnalyzerMetaHeader& header) {
    ByteBuffer b = ByteBuffer::Allocate(64);
    PerfAnalyzerMetaHeader::Write(b, header);
    return Written(b);
}

// Builds each file, checks every byte, then splits it again, so writer and splitter must agree on
// the same layout. Both report types run because the type byte is the single byte that differs
// between them.
TEST(ReportFileLayout, BodyLengthBodyMarkerTypeThenHeader) {
    const Bytes body = {0x1F, 0x8B, 0xAA};
    const Bytes meta = {0x05, 0x00, '0', '.', '2', '.', '8'};
    struct Case {
        ReportType type;
        std::uint8_t byte;
    };
    for (const Case c : {Case{ReportType::Normal, 0}, Case{ReportType::AppKill, 1}}) {
        SCOPED_TRACE(c.byte);
        // The body length is a 32-bit little-endian 3, followed by the three body bytes. The
        // marker is a text like the version: a 16-bit length of 1, then the letter v (0x76). The
        // type byte follows, and the header takes the rest without a length of its own.
        const Bytes expected = {0x03, 0x00,   0x00, 0x00, 0x1F, 0x8B, 0xAA, 0x01, 0x00,
                                0x76, c.byte, 0x05, 0x00, '0',  '.',  '2',  '.',  '8'};
        const Bytes file = PerfAnalyzerSaveReport::ReportFileBytes(meta, body, c.type);
        EXPECT_EQ(file, expected);
        const auto parts = PerfAnalyzerReportFile::Split(file);
        EXPECT_EQ(parts.body, body);
        EXPECT_EQ(parts.type, c.type);
        EXPECT_EQ(parts.meta, meta);
    }
    // If either part is empty the result is an empty vector, not a file with a zero length in it,
    // so a caller has to treat empty as "no report".
    EXPECT_TRUE(PerfAnalyzerSaveReport::ReportFileBytes({}, body, ReportType::Normal).empty());
    EXPECT_TRUE(PerfAnalyzerSaveReport::ReportFileBytes(meta, {}, ReportType::Normal).empty());
    EXPECT_STREQ(PerfAnalyzerSaveReport::ToString(ReportType::Normal), "Normal");
    EXPECT_STREQ(PerfAnalyzerSaveReport::ToString(ReportType::AppKill), "AppKill");
}

// Two kinds of damage give two exception types. Running out of bytes throws EndOfStreamError,
// while bytes that are present but hold an impossible value throw ReportFileError.
TEST(ReportFileLayout, SplitterRefusesDamagedFiles) {
    // This file is 12 bytes long: length at 0 to 3, body at 4 and 5, marker at 6 to 8, type at 9,
    // header at 10 and 11. The edits and cuts below rely on these offsets, so a change to the body
    // size here moves them all.
    const Bytes good = PerfAnalyzerSaveReport::ReportFileBytes(Bytes{0x05, 0x00}, Bytes{0xAB, 0xCD},
                                                               ReportType::Normal);
    struct Case {
        const char* what;
        Bytes file;
        bool endOfStream;  // else ReportFileError
    };
    Bytes badMarker = good;
    badMarker[8] = 'w';
    Bytes badType = good;
    // The known types are 0 and 1, so 2 is the first value the splitter has to refuse.
    badType[9] = 2;
    // The two length cases sit on either side of the sign. FF FF FF 7F is 2147483647, a valid
    // length with too few bytes behind it, so it counts as end of stream. FF FF FF FF reads as -1
    // and is refused as a value. The cut to 8 bytes keeps the marker's length but loses its
    // letter.
    const Case cases[] = {
        {"empty", {}, true},
        {"three bytes", {0x02, 0x00, 0x00}, true},
        {"cut in the marker", Bytes(good.begin(), good.begin() + 8), true},
        {"cut before the type", Bytes(good.begin(), good.begin() + 9), true},
        {"length beyond the file", {0xFF, 0xFF, 0xFF, 0x7F, 0x01, 0x00, 0x76, 0x00}, true},
        {"negative length", {0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x76, 0x00}, false},
        {"another marker", badMarker, false},
        {"unknown type", badType, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.endOfStream)
            EXPECT_THROW(PerfAnalyzerReportFile::Split(c.file), EndOfStreamError);
        else
            EXPECT_THROW(PerfAnalyzerReportFile::Split(c.file), ReportFileError);
    }
    // A file whose header is empty still splits (the header ends with the file).
    EXPECT_TRUE(PerfAnalyzerReportFile::Split(Bytes(good.begin(), good.begin() + 10)).meta.empty());
}

TEST(MetaHeaderFormat, LabelListBytes) {
    ByteBuffer empty = ByteBuffer::Allocate(16);
    PerfAnalyzerMetaHeader::WriteLabelList(empty, {}, {});
    // An empty list still takes 12 bytes: the total, the number of texts and the number of
    // integers, each a 32-bit zero.
    EXPECT_EQ(Written(empty), Bytes(12, 0));

    ByteBuffer one = ByteBuffer::Allocate(16);
    PerfAnalyzerMetaHeader::WriteLabelList(one, {{"map", "b"}}, {{"lv", -2}});
    // The total of 2 is one text label plus one integer label, and each group then repeats its own
    // count. The value -2 is stored in two's complement as FE FF FF FF. The result is 28 bytes, so
    // the buffer allocated with 16 also has to grow while writing.
    Bytes expected = {0x02, 0, 0, 0,                                            // total
                      0x01, 0, 0, 0, 0x03, 0, 'm', 'a', 'p',  0x01, 0,    'b',  // texts
                      0x01, 0, 0, 0, 0x02, 0, 'l', 'v', 0xFE, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(Written(one), expected);
    ByteBuffer in = ByteBuffer::Wrap(expected);
    const auto list = PerfAnalyzerMetaHeader::ReadLabelList(in);
    EXPECT_EQ(list.strings, (std::vector<PerfAnalyzerMetaHeader::LabelStringData>{{"map", "b"}}));
    EXPECT_EQ(list.ints, (std::vector<PerfAnalyzerMetaHeader::LabelIntData>{{"lv", -2}}));
}

TEST(MetaHeaderFormat, CrashFlagIsFourBytesAndLabelsSitBetweenTheirFields) {
    PerfAnalyzerMetaHeader header;
    header.version = PerfAnalyzerSaveReport::VERSION;
    // An engaged but empty list is not the same as no list: it writes its three zero counts, while
    // a reset optional writes nothing. Both headers compared first carry it, so the crash flag is
    // their only difference.
    header.labels = PerfAnalyzerMetaHeader::LabelList{};
    auto crashed = header;
    crashed.isCrash = 1;
    const Bytes a = MetaBytes(header), b = MetaBytes(crashed);
    // The index-by-index comparison below means something only when both encodings have the same
    // length.
    ASSERT_EQ(a.size(), b.size());
    std::vector<std::size_t> differ;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            differ.push_back(i);
    // Setting the flag to 1 changes just its low byte, so one position differs although the field
    // is four bytes wide. The three bytes after it are then checked to be zero.
    ASSERT_EQ(differ.size(), 1u);
    EXPECT_EQ(Bytes(b.begin() + differ[0], b.begin() + differ[0] + 4), (Bytes{1, 0, 0, 0}));

    // Without the label list the header is those 12 bytes shorter, and they
    // sit right after the build package name (field 48, a text).
    auto noLabels = header;
    noLabels.labels.reset();
    noLabels.buildPackageName = "pk";
    header.buildPackageName = "pk";
    const Bytes with = MetaBytes(header), without = MetaBytes(noLabels);
    ASSERT_EQ(with.size(), without.size() + 12);
    const Bytes package = {0x02, 0x00, 'p', 'k'};
    // Finds the package name with its length prefix in the header without labels, then steps over
    // those 4 bytes to the place where the list would go. If the search fails the result lies past
    // the end, which the next assertion catches before the offset is used.
    const std::size_t at = static_cast<std::size_t>(
        std::search(without.begin(), without.end(), package.begin(), package.end()) -
        without.begin() + 4);
    ASSERT_LT(at, without.size());
    EXPECT_EQ(Bytes(with.begin() + at, with.begin() + at + 12), Bytes(12, 0));
    // After the 12 inserted bytes the two headers must match to the end, so the list shifts the
    // later fields without altering them.
    EXPECT_EQ(Bytes(with.begin() + at + 12, with.end()),
              Bytes(without.begin() + at, without.end()));
}

// The cases pin down both the rounding and the precision. Fractions are cut off: 64,000,000 /
// 1048576 is about 61.04 and gives 61. 2147483647 gives 2048 because single precision rounds it up
// to 2147483648 first; integer division would give 2047.
TEST(MetaHeaderFormat, StorageInWholeMegabytesInSinglePrecision) {
    struct Case {
        std::int64_t bytes;
        std::int32_t mb;
    };
    for (const Case c : {Case{0, 0}, Case{1048575, 0}, Case{64'000'000, 61}, Case{2147483647, 2048},
                         Case{5'000'000'000'000, 4768371}, Case{-1048576, -1}}) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(PerfAnalyzerMetaHeader::StorageMB(c.bytes), c.mb);
    }
}

TEST(MetaDataTexts, GpuVersionDeviceAndTitle) {
    struct Gpu {
        const char* in;
        const char* out;
    };
    // Each expected text is the first 14 characters of the input with the blanks at both ends
    // trimmed. "OpenGL ES 3.2 " is exactly 14 long, so the driver part drops out. The umlaut case
    // shows that characters are counted, not bytes: 15 letters become 14, which are 28 bytes in
    // UTF-8.
    for (const Gpu c :
         {Gpu{"OpenGL ES 3.2 V@415.0 (GIT@abc)", "OpenGL ES 3.2"},
          Gpu{"  Vulkan 1.1.0  ", "Vulkan 1.1.0"}, Gpu{"Software 1.0", "Software 1.0"}, Gpu{"", ""},
          Gpu{"ÄÖÜäöüßÄÖÜäöüßÄ", "ÄÖÜäöüßÄÖÜäöüß"}, Gpu{"Metal           x", "Metal"}}) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(PerfAnalyzerSaveReport::RemoveGPUVersionData(c.in), c.out);
    }
    // The device is the model text up to the first blank; a model without a blank is kept whole.
    EXPECT_EQ(PerfAnalyzerSaveReport::DeviceOfModel("Pixel 7a"), "Pixel");
    EXPECT_EQ(PerfAnalyzerSaveReport::DeviceOfModel("SM-G9910"), "SM-G9910");
    EXPECT_EQ(PerfAnalyzerSaveReport::DeviceOfModel(""), "");
}

class MetaHeaderTest : public CaptureFixture {
protected:
    void SetUp() override {
        CaptureFixture::SetUp();
        // The header adds card and system storage. The totals make 5,000,000,000,000 bytes, too
        // large for 32 bits, and the free figures make 64,000,000, so the tests expect 4768371 and
        // 61 MB.
        device_->Answer("getSDCardStorage", 4'999'000'000'000L);
        device_->Answer("getSystemStorage", 1'000'000'000L);
        device_->Answer("getSDCardStorage_avail", 64'000'000L);
        device_->Answer("getSystemStorage_avail", 0L);
        P().Facts().graphicsDeviceVersion = "OpenGL ES 3.2 V@415.0 (GIT@abc)";
        P().Facts().graphicsMemorySizeMB = 2048;
        P().Facts().systemLanguage = "ChineseSimplified";
    }
    // The random source and the live session id are static and outlive the fixture. Without this
    // reset the next test would start with the values of this one.
    void TearDown() override {
        platform::Random::SetSource({});
        PerfAnalyzerPerfDog::SetPerfDogId("");
        CaptureFixture::TearDown();
    }
    static PerfAnalyzerSaveReport* Report() { return Running<PerfAnalyzerSaveReport>(); }
    static Bytes HeaderBytes() {
        ByteBuffer b = ByteBuffer::Allocate(PerfAnalyzerSaveReport::kMetaBufferCapacity);
        PerfAnalyzerSaveReport::OnGetMetaData(b);
        return Written(b);
    }
};

TEST_F(MetaHeaderTest, HeaderOfARunningPeriodReadsBack) {
    // The source is set before the start because the title is made when the period begins; the
    // fixed number can then be found in it.
    platform::Random::SetSource([](int, int) { return 4711; });
    // The stored exception text stands for a crash in the previous run. It must be in the
    // preferences before the crash feature starts, and it is what makes isCrash 1 below.
    P().Prefs().SetString(PerfAnalyzerCrash::kExceptionKey, "Condition: boom, a crash last run");
    Start({RegisterSerializeFeature, RegisterSaveReportFeature, RegisterCustomLabelFeature,
           RegisterCrashFeature});
    PerfAnalyzerCustomLabel::SetCustomLabel("map", "forest");
    PerfAnalyzerCustomLabel::SetCustomLabel("wave", 7);
    // Set after the period began, yet expected in the header, which shows that this id is read
    // when the header is written and not taken at the start.
    PerfAnalyzerPerfDog::SetPerfDogId("live-42");
    RunSamples(3);

    const Bytes bytes = HeaderBytes();
    ASSERT_GE(bytes.size(), 7u);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 7),
              (Bytes{0x05, 0x00, '0', '.', '2', '.', '8'}));
    const auto h = PerfAnalyzerReportFile::ReadMetaHeader(bytes);
    const auto meta = Report()->CurrentMetaData();
    // Compares the decoded header with a freshly collected one, so a field that is written but
    // read back wrongly shows up even if no line below names it. The pair true and false agrees
    // with the auto-save and focus flags asserted further down.
    EXPECT_EQ(h, PerfAnalyzerMetaHeader::Collect(meta, true, false));

    EXPECT_EQ(h.version, "0.2.8");
    EXPECT_EQ(h.protocolVersion, "0.4.5");
    EXPECT_EQ(h.title.find(' '), std::string::npos);
    EXPECT_NE(h.title.find("4711"), std::string::npos);
    EXPECT_EQ(h.sceneSign, "Main");
    EXPECT_EQ(h.frameIndex, 3);
    EXPECT_EQ(h.isCrash, 1);
    EXPECT_EQ(h.perfDogId, "live-42");
    EXPECT_EQ(h.totalStorageSpace, 4768371);  // 5e12 bytes: the 64-bit figure
    EXPECT_EQ(h.freeStorageSpace, 61);
    EXPECT_EQ(h.groupIndex, 1);
    EXPECT_EQ(h.groupId, PerfAnalyzer::GroupId());
    EXPECT_EQ(h.processorType, "Test CPU");
    EXPECT_EQ(h.processorFrequency, 2400);
    EXPECT_EQ(h.processorCount, 8);
    EXPECT_EQ(h.systemMemorySize, 8192);
    EXPECT_EQ(h.graphicsMemorySize, 2048);
    EXPECT_EQ(h.systemLanguage, "ChineseSimplified");
    EXPECT_EQ(h.deviceName, "test-phone");
    EXPECT_EQ(h.platform, "Android");
    EXPECT_EQ(h.graphicsDeviceVersion, "OpenGL ES 3.2 V@415.0 (GIT@abc)");
    // The full version text stays in its own field, while this one holds the shortened form from
    // RemoveGPUVersionData.
    EXPECT_EQ(h.graphicsDeviceMaxVersion, "OpenGL ES 3.2");
    EXPECT_EQ(h.supportedRefresh, meta.supportedRefresh);  // as the layer had them at the start
    EXPECT_EQ(h.deviceSoC, "Soc A&B C");
    EXPECT_EQ(h.targetFrameRate, P().TargetFrameRate());
    EXPECT_TRUE(h.isAutoSaveReport);
    EXPECT_FALSE(h.isAppFocusFalse);
    ASSERT_TRUE(h.labels.has_value());
    EXPECT_EQ(h.labels->strings,
              (std::vector<PerfAnalyzerMetaHeader::LabelStringData>{{"map", "forest"}}));
    EXPECT_EQ(h.labels->ints, (std::vector<PerfAnalyzerMetaHeader::LabelIntData>{{"wave", 7}}));
}

TEST_F(MetaHeaderTest, PeriodNumberFocusAndAutoSaveFollowTheRestarts) {
    Start({RegisterSerializeFeature, RegisterSaveReportFeature});
    auto* report = Report();
    ASSERT_NE(report, nullptr);
    P().RunFrame(16);  // the features start in the first frame
    EXPECT_EQ(report->CurrentMetaData().groupIndex, 1);
    const std::string firstTitle = report->CurrentMetaData().title;

    PerfAnalyzerHost::OnApplicationFocusCallBack().Invoke(2.0f);
    EXPECT_TRUE(report->IsAppFocusFalse());
    EXPECT_TRUE(PerfAnalyzerReportFile::ReadMetaHeader(HeaderBytes()).isAppFocusFalse);

    // The title contains the clock in milliseconds, so moving it on by 7 makes the next title
    // differ even if the random part came out the same.
    P().RunFrame(7);  // a later title
    PerfAnalyzer::ALLReStart();
    // A restart raises the period number and clears the lost-focus flag but leaves auto-save on.
    // The flag therefore describes one period, not the whole run.
    EXPECT_EQ(report->CurrentMetaData().groupIndex, 2);
    EXPECT_NE(report->CurrentMetaData().title, firstTitle);
    EXPECT_FALSE(report->IsAppFocusFalse());
    EXPECT_TRUE(report->IsAutoSaveReport());
    EXPECT_EQ(PerfAnalyzerReportFile::ReadMetaHeader(HeaderBytes()).groupIndex, 2);
}

TEST_F(MetaHeaderTest, NoLabelListWhileTheSerializerIsOff) {
    Start({RegisterSaveReportFeature, RegisterCustomLabelFeature});
    ASSERT_FALSE(PerfAnalyzerSerialize::IsInit());
    // The label is really set, so its absence from the header comes from the serializer being off
    // and not from an empty label store.
    PerfAnalyzerCustomLabel::SetCustomLabel("map", "forest");
    const Bytes bytes = HeaderBytes();
    // Collect leaves the list out by itself in this state, and the live bytes must equal the
    // encoding of that header.
    auto expected = PerfAnalyzerMetaHeader::Collect(Report()->CurrentMetaData(), true, false);
    EXPECT_FALSE(expected.labels.has_value());
    EXPECT_EQ(bytes, MetaBytes(expected));
}

TEST_F(MetaHeaderTest, NothingWhileTheReportFeatureIsOff) {
    Start({RegisterSerializeFeature});
    // With the feature off the callback leaves the buffer untouched: zero bytes, not a header
    // filled with defaults.
    EXPECT_TRUE(HeaderBytes().empty());
}

TEST_F(MetaHeaderTest, TitleIsModelTimeAndRandomLowerCasedWithoutBlanks) {
    Start({RegisterSaveReportFeature});
    int asked = -1;
    platform::Random::SetSource([&](int lo, int hi) {
        // Records only the width of the requested range. The initial -1 would survive if the title
        // never asked for a random number.
        asked = hi - lo;
        return 99999;
    });
    const std::string title = PerfAnalyzerSaveReport::GetUrlTitle();
    EXPECT_EQ(asked, 100000);
    std::string model;
    // Rebuilds the model part on its own: blanks are dropped and the rest lower-cased. The cast to
    // unsigned char is needed because tolower is undefined for negative char values.
    for (char c : PerfAnalyzer::DeviceModel())
        if (c != ' ')
            model += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(title, model + std::to_string(P().Clock().UtcNowMs()) + "99999");
}

}  // namespace
}  // namespace perftest
