// Rendering many songs at once: the output names (safe whatever an archive's entries are called,
// and never one file for two songs), the runner (every song once, failures reported while the
// rest go on), and kantelo-cli render of files, a folder and an archive giving the bytes each
// song's single render gives.
#include "player/batch_render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/error.h"
#include "spc/spc_layout.h"
#include "support/platform.h"
#include "support/shared_data.h"

#ifdef KANTELO_TEST_ARCHIVES
#include "archive_maker.h"
#endif

namespace kantelo::player {
namespace {

namespace fs = std::filesystem;

// An SPC file that a list takes as a song (its signature, the whole state), its RAM filled with fill.
std::vector<std::uint8_t> fakeSong(std::uint8_t fill) {
  std::vector<std::uint8_t> bytes(spc_layout::kSnapshotSize, fill);
  std::copy(spc_layout::kSignature.begin(), spc_layout::kSignature.end(), bytes.begin());
  return bytes;
}

TEST(BatchRender, OutputStemIsOneSafeName) {
  const std::string longName(300, 'x');
  const struct {
    std::string name, stem;
  } cases[] = {
      {"07 Title.spc", "07 Title"},
      {"set/sub/ff6-01.sp3", "ff6-01"},
      {"..\\..\\windows\\win.ini.spc", "win.ini"},
      {"../../../etc/passwd", "passwd"},
      {"..", "song"},
      {"../..spc", "song"},
      {"", "song"},
      {".hidden.spc", "hidden"},
      {"trailing. .spc", "trailing"},
      {"a:b*c?d\"e<f>g|h.spc", "a_b_c_d_e_f_g_h"},
      {"tab\there\x1b[2J\x7f.spc", "tab_here_[2J_"},
      {"C1 \xc2\x9b control.spc", "C1 _ control"},
      {"bad \xff utf8.spc", "bad _ utf8"},
      {"\xe3\x83\x86\xe3\x82\xb9\xe3\x83\x88.spc", "\xe3\x83\x86\xe3\x82\xb9\xe3\x83\x88"},
      {"CON.spc", "_CON"},
      {"nul.tar.spc", "_nul.tar"},
      {"com1.spc", "_com1"},
      {"console.spc", "console"},
      {longName + ".spc", std::string(kMaxStemBytes, 'x')},
      // A sequence is not cut: 199 bytes, then a 3-byte character that would pass the limit.
      {std::string(199, 'y') + "\xe3\x83\x86.spc", std::string(199, 'y')},
  };
  for (const auto& c : cases) EXPECT_EQ(outputStem(c.name), c.stem) << c.name;
}

TEST(BatchRender, PlanNamesEverySongUniquely) {
  const testing::TempDir dir;
  fs::create_directories(dir / "folder");
  const std::vector<std::uint8_t> song = fakeSong(0);  // planning reads tags, never renders
  for (const char* name : {"B.spc", "b-2.spc", "b.sp1"}) dir.write("folder/" + std::string(name), song);
  const fs::path single = dir.write("b.spc", song);
  const fs::path out = dir / "out";
  const std::vector<fs::path> inputs = {single, dir / "folder", dir / "missing.spc"};
  const BatchPlan plan = planBatch(inputs, out, ".wav");
  std::vector<std::string> outputs;
  for (const BatchSong& s : plan.songs) outputs.push_back(testing::utf8(s.output.lexically_relative(out)));
  // In input order, a folder's songs by name; a name taken (case aside) gets the next free number.
  EXPECT_EQ(outputs, (std::vector<std::string>{"b.wav", "b-2.wav", "b-3.wav", "B-4.wav"}));
  ASSERT_EQ(plan.songs.size(), 4u);
  EXPECT_EQ(plan.songs[0].shown, testing::utf8(single));
  EXPECT_EQ(plan.songs[1].shown, testing::utf8(dir / "folder" / "b-2.spc"));
  EXPECT_EQ(plan.songs[2].from, dir / "folder");
  ASSERT_EQ(plan.problems.size(), 1u);
  EXPECT_EQ(plan.problems[0].name, testing::utf8(dir / "missing.spc"));
}

TEST(BatchRender, RunnerReportsFailuresAndGoesOn) {
  constexpr std::size_t kSongs = 40;
  const std::vector<double> weights(kSongs, 1.0);
  std::vector<std::atomic<int>> runs(kSongs);
  const auto caller = std::this_thread::get_id();
  std::set<std::thread::id> workers;
  std::mutex workersMutex;
  std::map<std::size_t, std::string> finished, failed;
  std::vector<double> fractions;
  std::size_t lastDone = 0;
  bool onCaller = true;
  BatchEvents events;
  events.finished = [&](std::size_t i, const std::string& said) {
    onCaller = onCaller && std::this_thread::get_id() == caller;
    finished[i] = said;
  };
  events.failed = [&](std::size_t i, const std::string& failure) {
    onCaller = onCaller && std::this_thread::get_id() == caller;
    failed[i] = failure;
  };
  events.progress = [&](double fraction, std::size_t done) {
    fractions.push_back(fraction);
    lastDone = done;
  };
  const std::size_t failures = runBatch(
      weights, 4,
      [&](std::size_t i, const SongProgress& progress) {
        ++runs[i];
        {
          const std::lock_guard lock(workersMutex);
          workers.insert(std::this_thread::get_id());
        }
        progress(0.5);
        if (i % 7 == 3) throw KanteloError(kErrPathFileAccess, "song " + std::to_string(i));
        if (i == 20) throw 42;  // not even an exception
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return "done " + std::to_string(i);
      },
      events);

  EXPECT_EQ(failures, 7u);
  EXPECT_EQ(failed.size(), 7u);
  EXPECT_EQ(failed.at(3), "75 - song 3");
  EXPECT_EQ(failed.at(20), "an unknown failure");
  EXPECT_EQ(finished.size(), kSongs - 7);
  EXPECT_EQ(finished.at(0), "done 0");
  for (std::size_t i = 0; i < kSongs; ++i) EXPECT_EQ(runs[i].load(), 1) << i;
  EXPECT_TRUE(onCaller) << "events came from a worker";
  EXPECT_EQ(workers.size(), 4u);
  EXPECT_FALSE(workers.contains(caller));
  ASSERT_FALSE(fractions.empty());
  EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
  EXPECT_EQ(fractions.back(), 1.0);
  EXPECT_EQ(lastDone, kSongs);

  // The heaviest first; with groups, a group's songs together, the group of the heaviest first.
  const std::vector<double> sizes = {1, 5, 2, 9, 3};
  const std::vector<std::size_t> groups = {0, 0, 1, 1, 2};
  for (const auto& [grouped, want] : {std::pair{false, std::vector<std::size_t>{3, 1, 4, 2, 0}},
                                      std::pair{true, std::vector<std::size_t>{3, 2, 1, 0, 4}}}) {
    std::vector<std::size_t> started;
    runBatch(
        sizes, 1,
        [&](std::size_t i, const SongProgress&) {
          started.push_back(i);
          return std::string();
        },
        {}, grouped ? std::span<const std::size_t>(groups) : std::span<const std::size_t>());
    EXPECT_EQ(started, want) << grouped;
  }

  // No more threads than songs; none at all for none.
  workers.clear();
  EXPECT_EQ(runBatch(std::vector<double>(2, 0.0), 16,
                     [&](std::size_t, const SongProgress&) {
                       const std::lock_guard lock(workersMutex);
                       workers.insert(std::this_thread::get_id());
                       return std::string();
                     },
                     {}),
            0u);
  EXPECT_LE(workers.size(), 2u);
  EXPECT_EQ(runBatch({}, 4, [](std::size_t, const SongProgress&) -> std::string { throw 1; }, {}), 0u);
}

#ifdef KANTELO_TEST_ARCHIVES
// The files of a folder, relative to it, as UTF-8.
std::set<std::string> filesUnder(const fs::path& dir) {
  std::set<std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    files.insert(testing::utf8(e.path().lexically_relative(dir)));
  return files;
}

TEST(BatchRender, AnArchiveIsReadAgainForItsSongsAndLetGoAfterTheLast) {
  const testing::TempDir dir;
  const fs::path archive = dir / "set.zip";
  const std::vector<std::uint8_t> one = fakeSong(1), two = fakeSong(2);
  testing::makeArchive(archive, testing::kWritableFormats[0], {{"one.spc", one}, {"two.spc", two}});
  const std::vector<fs::path> inputs = {archive};
  const BatchPlan plan = planBatch(inputs, dir / "out", ".wav");
  ASSERT_EQ(plan.songs.size(), 2u);
  EXPECT_FALSE(plan.songs[0].entry.bytes) << "the plan holds the archive's songs";
  ArchiveSongs songs(plan);
  std::weak_ptr<const std::vector<std::uint8_t>> held = songs.take(0);
  EXPECT_EQ(*held.lock(), one);
  EXPECT_EQ(*songs.take(1), two);
  songs.giveBack(0);
  EXPECT_FALSE(held.expired()) << "let go before its last song";
  songs.giveBack(1);
  EXPECT_TRUE(held.expired());

  // Changed under the batch: the song is not found where it was, and says so.
  testing::makeArchive(archive, testing::kWritableFormats[0], {{"other.spc", one}});
  try {
    songs.take(1);
    ADD_FAILURE() << "no failure";
  } catch (const KanteloError& e) {
    EXPECT_EQ(e.number(), kErrPathFileAccess);
    EXPECT_NE(e.description().find("the archive changed"), std::string::npos) << e.description();
  }
}

TEST(BatchRender, CliRendersFilesFoldersAndArchivesAsSingleRenders) {
  KANTELO_REQUIRE_SHARED("corpus");
  const testing::TempDir dir;
  const fs::path corpus = testing::corpusDir();
  // Tagged lengths of 1 s and 3 s, and two songs with none (10 s).
  const std::string smw = "snestracker__smw_nintendo_logo_snes_spc090.spc";
  const std::string dkc2 = "legacyspc__dkc2_roller_coaster.spc";
  const std::string twinkle = "peterlemon__twinkle.spc";
  const std::string derp = "snestracker__derp_pc2000.spc";
  const fs::path in = dir / "in";
  fs::create_directories(in / "folder" / "dir.spc");  // a folder named as a song
  fs::copy_file(corpus / derp, in / "folder" / derp);
  fs::copy_file(corpus / twinkle, in / "folder" / "blocked.spc");
  const fs::path archive = in / "set.zip";
  testing::makeArchive(archive, testing::kWritableFormats[0],
                       {{"../../escape.spc", testing::fileBytes(corpus / smw)},
                        {"sub/" + twinkle, testing::fileBytes(corpus / dkc2)},
                        {"bad.spc", {}, testing::MadeEntry::Folder},
                        {"CON.spc", testing::fileBytes(corpus / twinkle)}});
  const fs::path out = dir / "out" / "nested";
  fs::create_directories(out / "blocked.wav");  // where one song's file cannot go

  const auto batch =
      testing::runCli({"render", "--jobs", "3", "-o", testing::utf8(out), testing::utf8(corpus / twinkle),
                       testing::utf8(corpus / smw), testing::utf8(archive), testing::utf8(in / "folder")});
  EXPECT_EQ(batch.status, 1) << batch.out << batch.err;
  // Each song's file, and the file it came from for its single render.
  const std::map<std::string, fs::path> want = {
      {twinkle.substr(0, twinkle.size() - 4) + ".wav", corpus / twinkle},
      {smw.substr(0, smw.size() - 4) + ".wav", corpus / smw},
      {"escape.wav", corpus / smw},
      {twinkle.substr(0, twinkle.size() - 4) + "-2.wav", corpus / dkc2},
      {"_CON.wav", corpus / twinkle},
      {derp.substr(0, derp.size() - 4) + ".wav", corpus / derp},
  };
  std::set<std::string> written = filesUnder(out);
  EXPECT_EQ(written.erase("blocked.wav"), 1u);
  std::set<std::string> wanted;
  for (const auto& [name, from] : want) wanted.insert(name);
  EXPECT_EQ(written, wanted);
  // Nothing climbed out of the output folder.
  EXPECT_EQ(filesUnder(dir / "out").size(), want.size() + 2);
  EXPECT_EQ(filesUnder(in).size(), 5u);
  EXPECT_FALSE(fs::exists(dir / "escape.wav"));

  for (const auto& [name, from] : want) {
    SCOPED_TRACE(name);
    const fs::path single = dir / "single.wav";
    const auto one = testing::runCli({"render", "-o", testing::utf8(single), testing::utf8(from)});
    ASSERT_EQ(one.status, 0) << one.err;
    const std::string bytes = testing::readText(single);
    EXPECT_GT(bytes.size(), 44u + 4 * 32000 - 1);
    EXPECT_TRUE(testing::readText(out / name) == bytes) << "not the single render's bytes";
  }

  // Each song said as it was written; the failures named, as they came and at the end.
  for (const auto& [name, from] : want)
    EXPECT_NE(batch.out.find(" frames to " + testing::utf8(out / name) + "\n"), std::string::npos) << name;
  EXPECT_NE(batch.err.find("3 of 9 songs failed:"), std::string::npos) << batch.err;
  for (const std::string& failure :
       {testing::utf8(archive) + ": bad.spc: a folder, not a song",
        testing::utf8(in / "folder" / "dir.spc") + ": cannot be read: 75",
        testing::utf8(in / "folder" / "blocked.spc") + ": 75 - Path/File access error: "}) {
    const auto first = batch.err.find(failure);
    EXPECT_NE(first, std::string::npos) << failure << "\n" << batch.err;
    EXPECT_NE(batch.err.find("  " + failure, first + 1), std::string::npos) << failure;
  }

  // A song of an archive put straight into the APU is the same as its file put there.
  const fs::path direct = dir / "direct";
  const auto fromArchive = testing::runCli(
      {"render", "--direct", "--seconds", "2", "-o", testing::utf8(direct), testing::utf8(archive)});
  EXPECT_EQ(fromArchive.status, 1) << fromArchive.err;  // bad.spc
  const auto fromFile = testing::runCli({"render", "--direct", "--seconds", "2", "-o",
                                         testing::utf8(dir / "single.wav"), testing::utf8(corpus / smw)});
  ASSERT_EQ(fromFile.status, 0) << fromFile.err;
  EXPECT_TRUE(testing::readText(direct / "escape.wav") == testing::readText(dir / "single.wav"));

  // Every song written: a success, said in one line.
  fs::remove(out / "blocked.wav");
  const auto clean = testing::runCli(
      {"render", "--seconds", "1", "-o", testing::utf8(out) + "/", testing::utf8(corpus / twinkle)});
  EXPECT_EQ(clean.status, 0) << clean.err;
  EXPECT_NE(clean.out.find("rendered 1 song into "), std::string::npos) << clean.out;
  EXPECT_EQ(clean.err, "");
}
#endif

}  // namespace
}  // namespace kantelo::player
