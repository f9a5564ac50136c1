// Loads proven on the virtual APU: the state at the song's first instruction is the snapshot's.
#include <gtest/gtest.h>

#include "resume_check.h"
#include "support/shared_data.h"

namespace kantelo {
namespace {

using testing::expectExactResume;

constexpr EchoClear kModes[] = {EchoClear::Auto, EchoClear::Yes, EchoClear::No};

class CorpusLoad : public ::testing::TestWithParam<std::filesystem::path> {};

TEST_P(CorpusLoad, ResumesExactlyInEveryEchoClearMode) {
  for (EchoClear mode : kModes) expectExactResume(GetParam(), mode);
}

// The fast upload sends the same bytes in another order: the song resumes the same.
TEST_P(CorpusLoad, FastUploadResumesExactlyInEveryEchoClearMode) {
  for (EchoClear mode : kModes) expectExactResume(GetParam(), mode, std::nullopt, true);
}

// The verified upload leaves its verifier in a free run and otherwise resumes the same, by
// either upload.
TEST_P(CorpusLoad, VerifiedUploadResumesExactlyByEitherUpload) {
  for (bool fast : {false, true}) expectExactResume(GetParam(), EchoClear::Auto, std::nullopt, fast, true);
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusLoad, ::testing::ValuesIn(kantelo::testing::corpusFiles()),
                         [](const auto& info) {
                           std::string name = info.param.stem().string();
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(CorpusLoad);

TEST(CorpusLoad, CorpusIsThere) {
  KANTELO_REQUIRE_SHARED("corpus");
  EXPECT_FALSE(kantelo::testing::corpusFiles().empty());
}

}  // namespace
}  // namespace kantelo
