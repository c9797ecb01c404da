// Recording a run: frame timing, the GIF, MP4, WebM and PNG files of a
// scripted session, and the command line's errors.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "backends/recorder.h"
#include "common/eventfile.h"
#include "common/palette.h"
#include "record/ffmpeg_pipe.h"
#include "record/frame_timing.h"
#include "record/gif_writer.h"
#include "tests/gif_frames.h"
#include "tests/run_command.h"
#include "tests/scratch_dir.h"
#include "tests/session.h"

namespace quavis::testing {
namespace {

namespace fs = std::filesystem;

// What a sink was given: the first pixel stands for the picture. A change
// of it must be among the rows said to have changed.
struct ListSink : FrameSink {
  // Row 0 holds the first pixel, so its bit must be set for the first frame and whenever that
  // pixel differs from the frame before. The reverse is not demanded: a row may be marked although
  // nothing in it changed.
  bool Write(const Picture& picture, int64_t intervals, const ChangedRows& changed) override {
    if (frames.empty() || frames.back().first != picture[0]) {
      EXPECT_TRUE(changed[0]);
    }
    frames.push_back({picture[0], intervals});
    return true;
  }
  bool Close(std::string*) override { return true; }
  // First pixel and length in frame intervals, one pair for each Write, in the order written.
  std::vector<std::pair<int, int64_t>> frames;
};

// Time counts from the first Show, is divided by speed and multiplied by fps, and is rounded down
// to an interval; the picture standing at the end of an interval is the one kept. At 4 frames a
// second a change at 1.2 s gives 4.8, so it lands in interval 4 and replaces the picture shown at
// 1 s.
TEST(FrameTiming, IntervalsCollapseRepeatAndScale) {
  struct Show {
    double t;
    int picture;
  };
  struct Case {
    const char* what;
    double fps, speed;
    std::vector<Show> shows;
    // When the script ends. The interval that holds the end is written too, so the last picture
    // gets at least one: shown at 15, ended at 30, at speed 10 and 10 frames a second, it has 15
    // intervals and one more.
    double end;
    std::vector<std::pair<int, int64_t>> want;
  } cases[] = {
      {"one second waits", 10, 1, {{0, 1}, {1, 2}, {2, 3}}, 2, {{1, 10}, {2, 10}, {3, 1}}},
      {"changes within an interval: the last",
       10,
       1,
       {{0, 1}, {0, 2}, {0.05, 3}, {0.1, 4}, {0.12, 5}},
       0.12,
       {{3, 1}, {5, 1}}},
      {"the same picture again extends its frame",
       10,
       1,
       {{0, 1}, {1, 1}, {2, 1}, {3, 2}},
       3,
       {{1, 30}, {2, 1}}},
      {"the program's clock ten times faster",
       10,
       10,
       {{0, 1}, {10, 2}, {15, 3}},
       30,
       {{1, 10}, {2, 5}, {3, 16}}},
      {"fewer frames a second",
       4,
       1,
       {{0, 1}, {1, 2}, {1.2, 3}, {2, 4}},
       2,
       {{1, 4}, {3, 4}, {4, 1}}},
      {"the last picture stays to the end", 10, 1, {{5, 1}, {6, 2}}, 9, {{1, 10}, {2, 31}}},
      {"a screen changed and changed back", 10, 1, {{0, 1}, {1, 2}, {1, 1}}, 2, {{1, 21}}},
  };
  for (const Case& c : cases) {
    ListSink sink;
    FrameTiming timing({c.fps, c.speed}, sink);
    // All pixels but the first stay 0, so two pictures are equal exactly when their first pixels
    // are, and row 0 is the one row that can change.
    Picture p{};
    for (const Show& s : c.shows) {
      p[0] = static_cast<uint8_t>(s.picture);
      ASSERT_TRUE(timing.Show(s.t, p.data())) << c.what;
    }
    ASSERT_TRUE(timing.Finish(c.end)) << c.what;
    EXPECT_EQ(sink.frames, c.want) << c.what;
    // The expected lengths added up must equal the timing's own count. The first case gives 10 +
    // 10 + 1 = 21: two seconds at ten a second, and the closing interval.
    int64_t total = 0;
    for (const auto& f : c.want) total += f.second;
    EXPECT_EQ(timing.intervals_written(), total) << c.what;
    // Finish closes the timing for good: a later Show must return false. The sink was compared
    // before this call, so the late picture plays no part in that check.
    EXPECT_FALSE(timing.Show(c.end + 1, p.data())) << c.what << ": nothing after the end";
  }
}

// Pictures that exercise the encoder: noise that fills the code table many
// times over, long runs, a change in all sixteen colours (no colour is free
// to mean "unchanged"), a repeat, and a stay longer than one frame's delay
// can hold. Decoded, each frame is the picture given.
TEST(GifWriter, EveryFrameDecodesToThePictureGiven) {
  ScratchDir dir;
  const std::string path = (dir / "t.gif").string();
  std::vector<Picture> pictures(5);
  uint32_t seed = 12345;
  // The generator wraps modulo 2^32 and its top four bits give a colour from 0 to 15. The seed is
  // fixed, so each run encodes the same noise and a failure can be repeated.
  for (auto& px : pictures[0]) px = static_cast<uint8_t>((seed = seed * 1103515245 + 12345) >> 28);
  pictures[1] = pictures[0];
  std::fill(pictures[1].begin() + 1000, pictures[1].begin() + 200000, 9);
  pictures[2] = pictures[1];
  // These sixteen pixels, 192000 to 192300, lie inside the stretch just filled with 9 (it ends
  // before 200000). Writing 9 there would change nothing, so that one becomes 3; colour 9 is still
  // in the changed area, as the background between the pixels.
  for (int c = 0; c < 16; ++c)
    pictures[2][static_cast<size_t>(300 * 640 + 20 * c)] = c == 9 ? 3 : c;
  pictures[3] = pictures[2];
  pictures[4] = pictures[2];
  // The last pixel of the picture, index 307199, puts the bottom right corner to the test: a
  // rectangle one short in either direction would miss it.
  pictures[4][640 * 480 - 1] = 15;
  const std::vector<int64_t> intervals = {1, 3, 2, 1, 70000};
  std::string error;
  // Ten intervals a second, played once: an interval is 10 hundredths of a second, the unit of a
  // GIF delay, so the first four pictures get 10, 30, 20 and 10.
  auto gif = GifWriter::Create(path, {10, 1}, &error);
  ASSERT_TRUE(gif) << error;
  // All rows are marked as changed, even for the fourth picture, which equals the third. The mask
  // is thus a bound on where changes may be, not a promise that there are some. The writer also
  // gives the repeat a frame of its own; joining equal pictures is the work of FrameTiming.
  for (size_t i = 0; i < pictures.size(); ++i)
    ASSERT_TRUE(gif->Write(pictures[i], intervals[i], ChangedRows().set()));
  ASSERT_TRUE(gif->Close(&error)) << error;
  const auto frames = DecodeGif(path, &error);
  ASSERT_TRUE(frames) << error;
  // 70000 intervals of a tenth of a second: 7,000 s, in frames of at most 655.35 s.
  EXPECT_EQ(frames->delays, (std::vector<int>{10, 30, 20, 10, 65535, 65535, 65535, 65535, 65535,
                                              65535, 65535, 65535, 65535, 65535, 44650}));
  // Which picture each decoded frame must show. The last one stays 700000 hundredths: ten frames
  // of 65535 make 655350, and an eleventh takes the remaining 44650, so index 4 stands eleven
  // times after the first four.
  const std::vector<size_t> picture_of = {0, 1, 2, 3, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4};
  // Must stop the test on a mismatch, because the loop below indexes screens by the length of
  // picture_of.
  ASSERT_EQ(frames->screens.size(), picture_of.size());
  for (size_t i = 0; i < picture_of.size(); ++i) {
    EXPECT_TRUE(std::equal(pictures[picture_of[i]].begin(), pictures[picture_of[i]].end(),
                           frames->screens[i].begin()))
        << "frame " << i;
  }
  EXPECT_EQ(frames->loop_count, std::nullopt) << "plays once: no loop block";
}

// January 1994 with an event of class 5 (beep, one second, beep) between two
// small ones, played at speed 1: one second, two seconds, one second, and
// the command bar when the script runs out at four seconds.
class RecordedRun : public ::testing::Test {
 protected:
  // The events are a minute apart in the catalogue, but the waits while playing come from their
  // size, as the delays in the tests below show. The file is the sole one in home, which makes any
  // other data file a missing one for the program.
  void SetUp() override {
    WriteBytes(home / "EQJAN94.DAT", FormatEventRecord({"17", "1230", 3.2f, -118.537f, 34.213f}) +
                                         FormatEventRecord({"17", "1231", 5.1f, -118.4f, 34.3f}) +
                                         FormatEventRecord({"17", "1232", 3.3f, -118.6f, 34.4f}));
  }
  // Puts the common arguments in front of those given and runs the built program. Its stdout and
  // stderr become files in out, beside the recordings, and each call overwrites those of the call
  // before; the result holds their contents as strings, so an earlier result stays good.
  CommandResult Quavis(std::vector<std::string> args) {
    args.insert(args.begin(), {(BinaryDir() / "quavis").string(), "--home", home.path().string(),
                               "--headless", "--keys", kScript});
    return RunCommand(args, out.path().string());
  }
  // A backslash and the letter r, not a carriage return: the program's --keys notation turns the
  // two into the key. Tests that build a HeadlessBackend themselves pass a real \r.
  static constexpr const char* kScript = "ACE1JAN94\\r";
  ScratchDir home, out;
};

// The screens the console showed, each time it showed one.
struct Screens : HeadlessBackend {
  using HeadlessBackend::HeadlessBackend;
  // Keeps a copy of each screen, including those that are replaced before a frame interval is
  // over. There can therefore be more of them than frames in the recording.
  void Present(const Frame& frame) override {
    shown.emplace_back(frame.pixels.begin(), frame.pixels.end());
  }
  std::vector<std::vector<uint8_t>> shown;
};

TEST_F(RecordedRun, GifFramesAreTheScreensShownWithTheirWaits) {
  const fs::path gif = out / "run.gif";
  auto inner = std::make_unique<Screens>("ACE1JAN94\r");
  // Taken before the pointer is moved into the recorder. The move hands over ownership but leaves
  // the object where it is, so the reference holds as long as the backend keeps it.
  Screens& screens = *inner;
  std::string error;
  auto recording = Recording::Start({gif.string()}, &error);
  ASSERT_TRUE(recording) << error;
  RecorderBackend backend(std::move(inner), std::move(recording), false);
  TestHost host(home.path());
  Console con(backend, host);
  ShellState state;
  RunToEnd([&] { RunViewer(con, state); });
  // Close writes out the last picture and completes the file, so it has to come before the GIF is
  // decoded. Afterwards the .partial name must be gone.
  ASSERT_TRUE(backend.Close(&error)) << error;

  const auto frames = DecodeGif(gif.string(), &error);
  ASSERT_TRUE(frames) << error;
  EXPECT_EQ(frames->width, 640);
  EXPECT_EQ(frames->height, 480);
  EXPECT_EQ(frames->palette, std::vector<uint32_t>(kPalette.begin(), kPalette.end()));
  // In hundredths of a second. The first three are the waits of the script; the last screen has no
  // wait of its own and gets the one closing interval, 10 at the default ten frames a second.
  EXPECT_EQ(frames->delays, (std::vector<int>{100, 200, 100, 10}));
  EXPECT_EQ(frames->loop_count, 0) << "loops for ever by default";
  EXPECT_EQ(frames->full_frames, 1) << "later frames are the changed rectangles";
  const uint8_t* last = con.frame().pixels.data();
  EXPECT_TRUE(std::equal(last, last + 640 * 480, frames->screens.back().begin()));
  // Each frame is a screen that was shown, in the order shown.
  auto from = screens.shown.begin();
  for (size_t i = 0; i < frames->screens.size(); ++i) {
    // The search goes on from the last match, which is what checks the order. A frame that is not
    // found leaves from at the end, so the frames after it are reported as well.
    from = std::find(from, screens.shown.end(), frames->screens[i]);
    EXPECT_NE(from, screens.shown.end()) << "frame " << i << " was never shown";
  }
  EXPECT_FALSE(fs::exists(gif.string() + ".partial"));
}

// The status lines held back until shown record the same video as each
// item printed at once, paused and nonstop.
TEST_F(RecordedRun, HeldBackStatusLinesRecordTheSameFrames) {
  for (const char* keys : {"ACE1JAN94\r", "ACEFJAN94\r"}) {
    std::string gifs[2];
    for (const bool hold_back : {true, false}) {
      const fs::path gif = out / (hold_back ? "held.gif" : "printed.gif");
      std::string error;
      auto recording = Recording::Start({gif.string()}, &error);
      ASSERT_TRUE(recording) << error;
      RecorderBackend backend(std::make_unique<HeadlessBackend>(keys), std::move(recording), false);
      TestHost host(home.path());
      Console con(backend, host);
      // Set before the viewer runs, so that the whole recording is made in one mode.
      con.set_hold_back_text(hold_back);
      ShellState state;
      RunToEnd([&] { RunViewer(con, state); });
      ASSERT_TRUE(backend.Close(&error)) << error;
      // The bool is the index: printed at once goes to 0, held back to 1. The file is read after
      // Close, when it is complete.
      gifs[hold_back] = ReadBytes(gif);
    }
    // Two empty files would compare equal, so the comparison needs this check. It is made on the
    // bytes of the files, which covers delays and rectangles as well as pixels, and with
    // EXPECT_TRUE so that a failure does not print two whole GIFs.
    EXPECT_FALSE(gifs[0].empty());
    EXPECT_TRUE(gifs[0] == gifs[1]) << keys;
  }
}

// A GIF's pixels in 0xRRGGBB, and a PNG's through ffmpeg.
std::vector<uint32_t> Colours(const std::vector<uint8_t>& indices) {
  std::vector<uint32_t> rgb;
  for (uint8_t i : indices) rgb.push_back(kPalette[i & 15]);
  return rgb;
}

// Has ffmpeg turn the PNG into bare RGB bytes in scratch and packs them as 0xRRGGBB, the form
// Colours gives. Without ffmpeg there is no value; a conversion that yields no bytes gives an
// empty list, which cannot equal a screen.
std::optional<std::vector<uint32_t>> PngColours(const fs::path& png, const ScratchDir& scratch) {
  const auto ffmpeg = FindProgram("ffmpeg");
  if (!ffmpeg) return std::nullopt;
  const fs::path raw = scratch / "png.rgb";
  RunCommand({*ffmpeg, "-v", "error", "-i", png.string(), "-f", "rawvideo", "-pix_fmt", "rgb24",
              "-y", raw.string()},
             scratch.path().string());
  const std::string bytes = ReadBytes(raw);
  std::vector<uint32_t> rgb;
  // Written as i + 2 < size, not i < size - 2, because the size is unsigned and an empty file
  // would wrap to a huge count.
  for (size_t i = 0; i + 2 < bytes.size(); i += 3) {
    // Each byte goes through uint8_t first. Where char is signed, 0xFF would otherwise widen to
    // 0xFFFFFFFF and fill the other channels. The bytes AA 55 00 give 0xAA5500.
    rgb.push_back(static_cast<uint32_t>(static_cast<uint8_t>(bytes[i])) << 16 |
                  static_cast<uint32_t>(static_cast<uint8_t>(bytes[i + 1])) << 8 |
                  static_cast<uint8_t>(bytes[i + 2]));
  }
  return rgb;
}

TEST_F(RecordedRun, CommandLineGifEndsOnThePngAndObeysItsSettings) {
  if (!FindProgram("ffmpeg")) GTEST_SKIP() << "ffmpeg (Debian package ffmpeg) reads the PNG";
  // The extension in capitals must select the GIF format too.
  const fs::path gif = out / "run.GIF", png = out / "run.png";
  const CommandResult r = Quavis({"--record", gif.string(), "--png", png.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "") << "no progress when stderr is not a terminal";
  std::string error;
  const auto frames = DecodeGif(gif.string(), &error);
  ASSERT_TRUE(frames) << error;
  const auto png_colours = PngColours(png, out);
  ASSERT_TRUE(png_colours);
  // The GIF decodes to colour indices and the PNG comes back as RGB, so the two are compared as
  // colours.
  EXPECT_EQ(Colours(frames->screens.back()), *png_colours);

  // Speed 2 halves the waits but not the closing interval, which depends on the frame rate alone:
  // 100 / 4 = 25 at four a second, and 3 at thirty, where an interval is 3.33 hundredths. The loop
  // count in the file is the number of repeats after the first play: three plays store 2, one play
  // stores no block, and 0 means without end.
  struct Case {
    std::vector<std::string> args;
    std::vector<int> delays;
    std::optional<int> loop_count;
  } cases[] = {
      {{"--record-speed", "2"}, {50, 100, 50, 10}, 0},
      {{"--record-fps", "4", "--record-loop", "1"}, {100, 200, 100, 25}, std::nullopt},
      {{"--record-fps=30", "--record-loop=3"}, {100, 200, 100, 3}, 2},
  };
  for (const Case& c : cases) {
    // The same path for each case, so these runs also show that a recording replaces a GIF already
    // there.
    std::vector<std::string> args = {"--record", gif.string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CommandResult run = Quavis(args);
    ASSERT_EQ(run.status, 0) << c.args[0] << ": " << run.err;
    const auto f = DecodeGif(gif.string(), &error);
    ASSERT_TRUE(f) << error;
    EXPECT_EQ(f->delays, c.delays) << c.args[0];
    EXPECT_EQ(f->loop_count, c.loop_count) << c.args[0];
  }
}

TEST_F(RecordedRun, VideosHaveTheRunsLengthAndFrameCount) {
  const auto ffprobe = FindProgram("ffprobe");
  // Two programs are needed: quavis itself runs ffmpeg to make the video, and the test reads it
  // back with ffprobe.
  if (!FindProgram("ffmpeg") || !ffprobe) GTEST_SKIP() << "needs ffmpeg (Debian package ffmpeg)";
  // Four seconds at ten a second are 40 intervals, and the closing one makes 41 frames or 4.1 s.
  // At speed 2 it is 20 + 1 = 21 frames or 2.1 s. A video has a frame for each interval, where the
  // GIF of the same run has four in all.
  struct Case {
    const char* name;
    const char* codec;
    std::vector<std::string> args;
    const char* frames;
    const char* seconds;
  } cases[] = {
      {"run.mp4", "h264", {}, "41", "4.1"},
      {"run.webm", "vp9", {"--record-speed", "2"}, "21", "2.1"},
  };
  for (const Case& c : cases) {
    const fs::path video = out / c.name;
    std::vector<std::string> args = {"--record", video.string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CommandResult r = Quavis(args);
    ASSERT_EQ(r.status, 0) << c.name << ": " << r.err;
    // The probe's output goes to a directory of its own, so that it does not overwrite the files
    // of the run under test in out.
    ScratchDir probe_out;
    const CommandResult probe = RunCommand(
        {*ffprobe, "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
         "stream=codec_name,width,height,pix_fmt,nb_read_frames:format=duration", "-of",
         "default=noprint_wrappers=1", video.string()},
        probe_out.path().string());
    ASSERT_EQ(probe.status, 0) << probe.err;
    EXPECT_NE(probe.out.find(std::string("codec_name=") + c.codec), std::string::npos) << probe.out;
    // Twice the 640 by 480 of the screen in each direction.
    EXPECT_NE(probe.out.find("width=1280\nheight=960"), std::string::npos) << probe.out;
    EXPECT_NE(probe.out.find("pix_fmt=yuv420p"), std::string::npos) << probe.out;
    // The line end is part of the text sought, so that 41 does not match 410. The duration below
    // is closed in the same way; ffprobe prints six decimals, hence 4.1 and five zeros.
    EXPECT_NE(probe.out.find(std::string("nb_read_frames=") + c.frames + "\n"), std::string::npos)
        << c.name << ": " << probe.out;
    EXPECT_NE(probe.out.find(std::string("duration=") + c.seconds + "00000\n"), std::string::npos)
        << c.name << ": " << probe.out;
    EXPECT_FALSE(fs::exists(video.string() + ".partial"));
  }
}

TEST_F(RecordedRun, PngSequenceHasAFileForEachFrameInterval) {
  const fs::path dir = out / "frames", png = out / "end.png";
  // The slash at the end asks for a directory of PNG files. Without it a name with no extension is
  // an unknown format.
  const CommandResult r = Quavis({"--record", dir.string() + "/", "--png", png.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  // A directory is listed in no fixed order. The numbers are padded with zeros to six digits, so
  // sorting the names as text sorts them by number.
  std::sort(names.begin(), names.end());
  ASSERT_EQ(names.size(), 41u);
  EXPECT_EQ(names.front(), "000000.png");
  EXPECT_EQ(names.back(), "000040.png");
  // The last file must equal the --png picture byte for byte, so both have to be encoded in the
  // same way, not just show the same screen.
  EXPECT_EQ(ReadBytes(dir / "000040.png"), ReadBytes(png));
  // One second of the first event, then the class-5 event.
  EXPECT_EQ(ReadBytes(dir / "000009.png"), ReadBytes(dir / "000000.png"));
  // File n covers the tenth of a second from n / 10 on: 000009 ends as the first second does, and
  // 000010 starts with the next event on the screen.
  EXPECT_NE(ReadBytes(dir / "000010.png"), ReadBytes(dir / "000009.png"));
}

// EQ hands over to seisin: the GIF is complete at that point, ends on the
// viewer's last screen, and neither seisin nor the viewer it starts again
// records or writes over it.
TEST_F(RecordedRun, TheRecordingEndsAtTheHandOver) {
  const fs::path gif = out / "menu.gif", txt = out / "round.txt";
  const CommandResult r = RunCommand(
      {(BinaryDir() / "quavis").string(), "--headless", "--home", (SourceDir() / "data").string(),
       "--keys", "EQq\\rYAC", "--record", gif.string(), "--text", txt.string()},
      out.path().string());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadBytes(txt).substr(0, 12), "(C)TY (S)QS ") << "the second viewer ran";
  std::string error;
  const auto frames = DecodeGif(gif.string(), &error);
  ASSERT_TRUE(frames) << error;
  // The first two keys alone, in this process, bring the viewer to the hand over, where
  // replaced_by is set and the run stops. The screen it leaves is the one the GIF has to end on.
  Session menu("EQ");
  menu.Run();
  ASSERT_EQ(menu.replaced_by.empty(), false);
  const auto shown = menu.con.frame().pixels;
  EXPECT_TRUE(std::equal(shown.begin(), shown.end(), frames->screens.back().begin()));
}

// With stderr on a terminal, a line that counts up and says how far the
// playback has got; nothing else on it.
TEST_F(RecordedRun, ProgressOnATerminal) {
  // A pseudo-terminal is needed because RunCommand sends stderr to a file, where no progress is
  // shown. O_NOCTTY keeps it from becoming the controlling terminal of the test. The other side
  // can be opened only after grantpt and unlockpt.
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  // Copied at once, since ptsname returns a buffer that a later call may overwrite.
  const std::string terminal = ::ptsname(master);
  const std::vector<std::string> args = {(BinaryDir() / "quavis").string(),
                                         "--home",
                                         home.path().string(),
                                         "--headless",
                                         "--keys",
                                         kScript,
                                         "--record",
                                         (out / "run.gif").string()};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, terminal.c_str(), O_RDWR | O_NOCTTY, 0);
  // posix_spawn wants writable char pointers and a null at the end. They point into copy, which
  // must stay unchanged until the program has been started.
  std::vector<std::string> copy = args;
  std::vector<char*> argv;
  for (auto& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid;
  ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  ::waitpid(pid, &status, 0);
  std::string shown;
  char buf[4096];
  pollfd p{master, POLLIN, 0};
  // The program has ended by now and what it wrote waits in the terminal. Once that is read, poll
  // reports a hang-up without POLLIN, or nothing within 100 ms, and either ends the loop.
  while (::poll(&p, 1, 100) == 1 && (p.revents & POLLIN)) {
    const ssize_t n = ::read(master, buf, sizeof buf);
    if (n <= 0) break;
    shown.append(buf, static_cast<size_t>(n));
  }
  ::close(master);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // Four frames are the four pictures of the GIF; 4.1 s is its length with the closing interval.
  EXPECT_NE(shown.find("recording " + (out / "run.gif").string() + ": 4 frames, 4.1 s of video"),
            std::string::npos)
      << shown;
  EXPECT_NE(shown.find("% played, about "), std::string::npos) << shown;
}

// A recording passes the program's error messages on, one line each.
TEST_F(RecordedRun, ErrorMessagesStillReachStderr) {
  const CommandResult r =
      RunCommand({(BinaryDir() / "quavis").string(), "--home", home.path().string(), "--headless",
                  "--keys", "ACE1JAN94\\rT", "--record", (out / "run.gif").string()},
                 out.path().string());
  EXPECT_EQ(r.status, 0);
  // T needs a data file that home does not have. The whole of stderr is compared, so a progress
  // line or a second message would fail here, while the exit status stays 0 and the GIF is still
  // made.
  EXPECT_EQ(r.err, "quavis: File not found: CALTOWNS.DAT\n");
  EXPECT_TRUE(fs::exists(out / "run.gif"));
}

TEST_F(RecordedRun, BadRecordingsEndBeforeAnythingRuns) {
  WriteBytes(out / "taken" / "x", "");
  const ScratchDir no_ffmpeg;  // a PATH without it
  // says is a part of the expected message. path replaces PATH for that run; null leaves it alone.
  struct Case {
    std::vector<std::string> args;
    const char* says;
    const char* path = nullptr;
  } cases[] = {
      {{"--record", (out / "run.avi").string()}, "unknown format"},
      {{"--record", (out / "run").string()}, "unknown format"},
      {{"--record", "/no/such/dir/run.gif"}, "cannot write /no/such/dir/run.gif"},
      {{"--record", out.path().string()}, "unknown format"},
      {{"--record", (out / "taken").string() + "/"}, "not empty"},
      {{"--record", "/no/such/dir/frames/"}, "cannot write /no/such/dir/frames/"},
      {{"--record", (out / "run.mp4").string()},
       "no ffmpeg program (Debian package ffmpeg)",
       no_ffmpeg.path().c_str()},
      {{"--record", (out / "run.gif").string(), "--record-fps", "0"}, "--record-fps 0"},
      {{"--record", (out / "run.gif").string(), "--record-fps", "2.5"}, "--record-fps 2.5"},
      {{"--record", (out / "run.gif").string(), "--record-speed", "0"}, "--record-speed 0"},
      {{"--record", (out / "run.gif").string(), "--record-loop", "-1"}, "--record-loop -1"},
      // A setting of no recording is as wrong as a wrong option.
      {{"--record-speed", "60"}, "--record-speed needs --record FILE"},
      {{"--record-fps=5", "--record-loop", "1"}, "--record-fps needs --record FILE"},
      {{"--record-loop", "0"}, "--record-loop needs --record FILE"},
  };
  fs::create_directories(out / "taken");
  WriteBytes(out / "taken" / "x", "");
  // Kept as a string, because the pointer from getenv may not outlive the setenv calls below.
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  for (const Case& c : cases) {
    // The child inherits the changed PATH through environ. quavis itself is started by its full
    // path and needs no search, so an empty directory hides ffmpeg and nothing else that the test
    // relies on.
    if (c.path) ::setenv("PATH", c.path, 1);
    const CommandResult r = Quavis(c.args);
    ::setenv("PATH", path.c_str(), 1);
    EXPECT_EQ(r.status, 2) << c.args[1];
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.args[1] << ": " << r.err;
    // One line for each mistake, even where two settings lack a recording: --record-fps=5 with
    // --record-loop 1 names just the first.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
  EXPECT_FALSE(fs::exists(out / "run.mp4"));
  EXPECT_FALSE(fs::exists(out / "run.gif"));
}

// A place no one can make a file in, though root passes every access
// check there: the run does not start, and the one line is ours.
TEST_F(RecordedRun, AnUnwritablePlaceEndsBeforeAnythingRuns) {
  const ScratchDir bin;
  WriteBytes(bin / "ffmpeg", "#!/bin/sh\necho 'ffmpeg was started' >&2\nexit 1\n");
  fs::permissions(bin / "ffmpeg", fs::perms::owner_all);
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", bin.path().c_str(), 1);
  for (const char* target : {"/proc/run.mp4", "/proc/run.webm", "/proc/run.gif"}) {
    const fs::path png = out / "end.png";
    const CommandResult r = Quavis({"--record", target, "--png", png.string()});
    // The checks in this loop are EXPECTs on purpose of the line after it: an ASSERT would leave
    // the test early with PATH still changed for the tests that follow.
    EXPECT_EQ(r.status, 2) << target;
    // rfind with position 0 tests the beginning of the text: it gives 0 if the message starts so,
    // and npos otherwise.
    EXPECT_EQ(r.err.rfind("quavis: cannot ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(target), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    // The reason in the system's own words, as every message gives it:
    // "No such file or directory".
    const size_t reason = r.err.rfind(": ") + 2;
    // A capital tells the system's words from those of the script above, whose "ffmpeg was
    // started" begins with a small letter.
    EXPECT_TRUE(std::isupper(static_cast<unsigned char>(r.err[reason]))) << r.err;
    EXPECT_FALSE(fs::exists(png)) << target << ": nothing ran";
  }
  ::setenv("PATH", path.c_str(), 1);
}

// An ffmpeg that gives up at once: the run goes on, the video is reported
// in one line with ffmpeg's last word, and nothing of it is left.
TEST_F(RecordedRun, AFailedVideoLeavesNothingBehind) {
  const ScratchDir bin;
  WriteBytes(bin / "ffmpeg",
             "#!/bin/sh\necho 'a first complaint' >&2\necho 'Conversion failed!' >&2\nexit 1\n");
  fs::permissions(bin / "ffmpeg", fs::perms::owner_all);
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", bin.path().c_str(), 1);
  const fs::path png = out / "end.png";
  const CommandResult r = Quavis({"--record", (out / "run.mp4").string(), "--png", png.string()});
  ::setenv("PATH", path.c_str(), 1);
  EXPECT_EQ(r.status, 2);
  // It failed or stopped reading, whichever the run saw first.
  EXPECT_NE(r.err.find("cannot record " + (out / "run.mp4").string() + ": ffmpeg "),
            std::string::npos)
      << r.err;
  // Of the two lines the script prints, the message quotes the last; the first must not appear as
  // a line of its own, which the count below checks.
  EXPECT_TRUE(r.err.ends_with("): Conversion failed!\n")) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_TRUE(fs::exists(png)) << "the run itself went on to its end";
  // Looks for the name anywhere in the file names, so run.mp4.partial would be found too. The
  // stderr file here does mention the video, but in its contents, which are not searched.
  for (const auto& e : fs::directory_iterator(out.path())) {
    EXPECT_EQ(e.path().filename().string().find("run.mp4"), std::string::npos) << e.path();
  }
}

}  // namespace
}  // namespace quavis::testing
