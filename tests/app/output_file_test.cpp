// The files a run writes as it goes: a path that cannot be written is refused at open with
// the system's reason, and a write that fails later keeps its reason and drops the rest.

#include "app/output_file.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

TEST(OutputFileTest, WritesWhatItIsGivenAndReplacesWhatWasThere) {
    engine::test::TempDir dir;
    engine::test::WriteFile(dir / "trace.jsonl", "an older, longer trace\n");
    app::OutputFile file;
    ASSERT_TRUE(file.Open((dir / "trace.jsonl").string())) << file.error();
    const std::string line(1000, 'x');
    for (int i = 0; i < 200; ++i) file.stream() << line << "\n";
    EXPECT_TRUE(file.Flush());
    EXPECT_TRUE(file.Close());
    EXPECT_TRUE(file.ok());
    // Each line is 1000 characters plus a newline, so 200 lines make 200,200 bytes; had the 23 old
    // bytes been kept and appended to, the size would be 200,223.
    EXPECT_EQ(engine::test::ReadFile(dir / "trace.jsonl").size(), 200u * 1001u);
}

TEST(OutputFileTest, APathThatCannotBeWrittenIsRefusedWithTheReason) {
    engine::test::TempDir dir;
    fs::create_directory(dir / "folder");
    // A regular file used as a parent directory gives a different reason from a parent that does
    // not exist.
    engine::test::WriteFile(dir / "file", "");
    struct Case {
        fs::path path;
        const char* reason;
    };
    const Case cases[] = {
        {dir / "folder", "Is a directory"},
        {dir / "missing" / "trace.jsonl", "No such file or directory"},
        {dir / "file" / "trace.jsonl", "Not a directory"},
        {"", "No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string());
        app::OutputFile file;
        EXPECT_FALSE(file.Open(c.path.string()));
        EXPECT_FALSE(file.isOpen());
        EXPECT_EQ(file.error(), c.reason);
        // Writing after a refused open must do no harm, and Flush still reports the failure.
        file.stream() << "dropped";
        EXPECT_FALSE(file.Flush());
    }
}

TEST(OutputFileTest, AFullDiskStopsTheWritesWithItsReason) {
    app::OutputFile file;
    // On Linux /dev/full opens normally but fails writes with ENOSPC, so the error appears only
    // once buffered bytes are pushed out.
    ASSERT_TRUE(file.Open("/dev/full")) << file.error();
    file.stream() << "a line\n";
    EXPECT_TRUE(file.ok());  // still held
    EXPECT_FALSE(file.Flush());
    EXPECT_EQ(file.error(), "No space left on device");
    // The failed flush also leaves the stream in a failed state, so the next insertion is dropped
    // and Close returns false with the first reason intact.
    EXPECT_FALSE(file.stream());
    file.stream() << "more";
    EXPECT_FALSE(file.Close());
    EXPECT_EQ(file.error(), "No space left on device");
}

TEST(OutputFileTest, AFullBufferReachesTheFileWithoutAFlush) {
    app::OutputFile file;
    ASSERT_TRUE(file.Open("/dev/full"));
    const std::string block(4096, 'x');
    // At most 64 blocks, 262,144 bytes, are offered; the buffer must spill within that, since
    // nothing here calls Flush or Close before the error is read.
    for (int i = 0; i < 64 && file.ok(); ++i) file.stream() << block;
    EXPECT_EQ(file.error(), "No space left on device");
}

}  // namespace
