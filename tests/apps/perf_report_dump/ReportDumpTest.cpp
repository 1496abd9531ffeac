// perf_report_dump's command: a report file's type, body length and header
// fields by name, the reader's lines for the chosen samples, a bare body
// with --body, and a non-zero exit with the reader's message for a cut or
// damaged file and for a bad command line.
#include "apps/perf_report_dump/ReportDump.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "perf/report/ByteBuffer.h"
#include "perf/report/PerfAnalyzerFrameRecord.h"
#include "perf/report/PerfAnalyzerGZIP.h"
#include "perf/report/PerfAnalyzerMetaHeader.h"
#include "perf/report/PerfAnalyzerReportData.h"
#include "perf/report/PerfAnalyzerSaveReport.h"
#include "tests/support/PlayerFixture.h"

namespace {

using namespace Quorvel::Perf;
using Bytes = std::vector<std::uint8_t>;
using Data = PerfAnalyzerReportData;

// Builds a small report with the perf writer classes, saves it in a temporary folder and runs the
// dump command on it, catching output and errors in string streams. The body is made first, frame
// records and then report data; the file is made from its gzipped form and a meta header. Whole,
// cut and altered copies of these bytes go through the command. Writers and reader have to agree
// on the order of fields, so the order of calls in the body builder is part of the format.
Bytes Written(const ByteBuffer& b) {
    const auto raw = b.RawBuffer();
    // Stops at the write index; the allocated but unwritten tail of the buffer must not end up in
    // the file.
    return {raw.begin(), raw.begin() + b.WriteIndex()};
}

// A body of samples 3 and 7 and a report data with a tag and a summary.
Bytes MakeBody() {
    // The records get a buffer of their own because their byte length is written ahead of them and
    // is known only once they are done.
    ByteBuffer records = ByteBuffer::Allocate(256);
    for (std::uint16_t id : {3, 7}) {
        PerfAnalyzerProtoData::FrameData f;
        f.frameId = id;
        f.frameUseTime = 0.02f;
        // Sample 3 gets 1.5 * 3 = 4.5, printed as 4.5 seconds; the 0.02 above is printed as 20
        // milliseconds.
        f.frameTime = 1.5f * id;
        f.gcFrameData = {1, 2, 3};
        PerfAnalyzerFrameRecord::Write(records, f);
    }
    ByteBuffer b = ByteBuffer::Allocate(512);
    b.Write(records.WriteIndex());
    b.Write(records);
    b.Write(std::string_view("0.4.5"));
    // The type is spelled out because a bare 8 would be an int. These two values are printed as 8
    // frames in total and 4 seconds in total.
    b.Write(std::uint16_t{8});
    b.Write(std::uint16_t{4});
    Data::SerializeMessageString(b, {"boss"});
    // Two entries for frame 3, of which only the "Tag" one may be listed by the command.
    Data::SerializeMessageBytes(b, {{3, "Tag", "boss"}, {3, "Scene", "Main"}});
    // The empty lists are written too, in their turn, so that the summary comes where the reader
    // looks for it.
    Data::SerializeResourceCategoryDataList(b, {});
    Data::SerializeResourceCategoryAssetList(b, {});
    Data::SerializeMemoryFuncList(b, {});
    Data::SerializeNetworkLossPackets(b, {});
    Data::SerializeScreenShotList(b, {});
    Data::SerializeAreaPointRotaList(b, {});
    Data::SerializeCustomAreaDataList(b, {});
    Data::GeneralViewData summary;
    // Held in hundredths: 5990 is printed as 59.90. The 4096 bytes below are printed as 4.00 KB,
    // and over the 4 seconds as 1.00 KB/s.
    summary.avgFps = 5990;
    summary.allInByte = 4096;
    Data::SerializeGeneralViewData(b, summary);
    return Written(b);
}

Bytes MakeFile(const Bytes& body) {
    PerfAnalyzerMetaHeader h;
    h.version = PerfAnalyzerSaveReport::VERSION;
    h.title = "phone1767225600000042";
    h.isCrash = 1;
    // Two maps with one entry each, a text and a number, so the dump says "labels: 2" and prints
    // both pairs.
    h.labels = PerfAnalyzerMetaHeader::LabelList{{{"map", "forest"}}, {{"wave", 7}}};
    ByteBuffer meta = ByteBuffer::Allocate(512);
    PerfAnalyzerMetaHeader::Write(meta, h);
    // The body is compressed, while the header bytes are passed on as written.
    const Bytes gz = PerfAnalyzerGZIP::GZipBytes(body, static_cast<std::int32_t>(body.size()));
    return PerfAnalyzerSaveReport::ReportFileBytes(Written(meta), gz,
                                                   PerfAnalyzerSaveReport::ReportType::AppKill);
}

class ReportDumpTest : public ::testing::Test {
protected:
    std::string Save(const std::string& name, const Bytes& bytes) {
        const auto path = dir_.Path() / name;
        // Binary mode keeps the bytes unchanged. The stream is a temporary, so it is closed at the
        // end of this statement and the file is complete before its path is returned.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return path.string();
    }
    int Run(std::vector<std::string> args) {
        // Both streams are emptied first, so the checks after a run see that run only.
        out_.str("");
        err_.str("");
        return perfdump::Run(args, out_, err_);
    }
    testsupport::TempDir dir_;
    std::ostringstream out_, err_;
};

TEST_F(ReportDumpTest, PrintsTypeLengthHeaderFieldsAndTheChosenSamples) {
    const Bytes body = MakeBody();
    const Bytes file = MakeFile(body);
    ASSERT_EQ(Run({"--frames", "3", Save("r.json", file)}), 0) << err_.str();
    const std::string out = out_.str();
    // The file starts with the length of the gzipped body, four bytes with the lowest first: 0x2C
    // 0x01 0 0 would give 300. The shifts bind tighter than the ORs.
    const std::int32_t length = file[0] | file[1] << 8 | file[2] << 16 | file[3] << 24;
    for (const std::string& line :
         {std::string("type: AppKill\n"), "L: " + std::to_string(length) + "\n",
          std::string("version: 0.2.8\n"), std::string("title: phone1767225600000042\n"),
          std::string("isCrash: 1\n"), std::string("labels: 2\n"), std::string("  map = forest\n"),
          std::string("  wave = 7\n"), std::string("maxWebDynamicMemory: 0\n"),
          std::string("指定帧 3\n"),
          std::string("frameId: 3 每帧耗时平均: 20 毫秒  实际时间： 4.5 秒\n"),
          std::string("解析数据 版本号0.4.5 总帧数8 总时间 4 秒\n"),
          std::string("【报告列表】boss\n"),
          std::string("0 【关键事件】当前第 3 帧 type Tag, sign boss\n"),
          std::string("【概览数据】\navgFps: 59.90\n"),
          std::string("allInByte: 4.00 KB, 1.00 KB/s\n")}) {
        // Each line is searched for by itself, so the order of the output is not checked.
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n--- output\n" << out;
    }
    // Sample 7 is in the file but was not asked for.
    EXPECT_EQ(out.find("frameId: 7"), std::string::npos);
    EXPECT_EQ(out.find("type Scene"), std::string::npos);  // only tags are listed
    EXPECT_TRUE(err_.str().empty());

    ASSERT_EQ(Run({"--body", Save("body.bin", body)}), 0) << err_.str();
    // A bare body has no header to take a type from. Without --frames the frame section is still
    // announced by its length, but no sample is listed.
    EXPECT_EQ(out_.str().find("type:"), std::string::npos);
    EXPECT_NE(out_.str().find("UnSerializeFrame 长度:"), std::string::npos);
    EXPECT_EQ(out_.str().find("frameId:"), std::string::npos);
}

TEST_F(ReportDumpTest, ACutOrDamagedFileExitsWithTheReadersMessage) {
    const Bytes body = MakeBody();
    const Bytes file = MakeFile(body);
    const std::int32_t length = file[0] | file[1] << 8 | file[2] << 16 | file[3] << 24;
    Bytes badMarker = file;
    // The gzipped body fills bytes 4 to length + 3, so this is the third byte after it, inside the
    // marker.
    badMarker[static_cast<std::size_t>(length) + 6] = 'w';
    Bytes badGzip = file;
    // Hits the middle of the compressed data, past the four length bytes. XOR with 0xFF flips all
    // bits, so the byte is certain to change.
    badGzip[4 + static_cast<std::size_t>(length) / 2] ^= 0xFF;
    struct Case {
        const char* what;
        std::vector<std::string> args;
        const char* message;
    };
    // The header stands at the end of the file, so dropping 30 bytes cuts into it, while keeping
    // only 20 leaves a length that points past the end. Rows that give just the program's prefix
    // ask for some message, not a certain one.
    const Case cases[] = {
        {"cut in the header",
         {Save("a", Bytes(file.begin(), file.end() - 30))},
         "perf_report_dump: "},
        {"cut in the body", {Save("b", Bytes(file.begin(), file.begin() + 20))}, "beyond the file"},
        {"another marker", {Save("c", badMarker)}, "no report marker"},
        {"damaged gzip", {Save("d", badGzip)}, "perf_report_dump: "},
        {"cut body",
         {"--body", Save("e", Bytes(body.begin(), body.end() - 10))},
         "perf_report_dump: "},
        {"missing file", {(dir_.Path() / "none").string()}, "cannot open"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Exit code 1 stands for a file that could not be read, 2 for a bad command line.
        EXPECT_EQ(Run(c.args), 1);
        EXPECT_NE(err_.str().find(c.message), std::string::npos) << err_.str();
    }
    // The cut body printed what came before the cut.
    Run({"--body", "--frames", "7", Save("f", Bytes(body.begin(), body.end() - 10))});
    EXPECT_NE(out_.str().find("frameId: 7 "), std::string::npos);
    // The summary is written last, so the missing ten bytes are its own. Its heading must be
    // absent too, not printed over part of the values.
    EXPECT_EQ(out_.str().find("【概览数据】"), std::string::npos);
}

TEST_F(ReportDumpTest, BadCommandLines) {
    // In turn: no file, a flag without its value, an unknown flag, and two files.
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{}, {"--frames"}, {"--what", "f"}, {"a", "b"}}) {
        EXPECT_EQ(Run(args), 2);
        EXPECT_NE(err_.str().find("usage: perf_report_dump"), std::string::npos);
    }
}

}  // namespace
