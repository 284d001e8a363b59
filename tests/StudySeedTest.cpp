// The noise terms' seed of a study and its "Also by noise" switch: saved in
// study files only where they differ from the default (so every older file
// reads and writes as before), read strictly, and the seed drawn by every
// experiment the study builds.
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>

#include "InProcessBatch.h"
#include "display/StudyPlots.h"
#include "experiments/StudyFile.h"

namespace {
// A study of f' of sin plus normal noise: one curve in binary64, 60 h.
StudyFile noisyStudy()
{
    StudyFile study;
    StudyChoice &c = study.choice;
    c.function = "sin(x) + noise(1e-6)";
    c.derivatives = {1};
    c.formulas = {FormulaId::Central};
    c.precisions = {Precision::Binary64};
    c.x = 1;
    c.hPoints = 60;
    return study;
}

// The default study's text with one piece replaced.
std::string replaced(std::string text, const std::string &from, const std::string &to)
{
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

bool sameBits(const StudyCurve &a, const StudyCurve &b)
{
    if (a.points.size() != b.points.size())
        return false;
    for (std::size_t k = 0; k < a.points.size(); ++k)
        if (std::bit_cast<unsigned __int128>(a.points[k].error) !=
                std::bit_cast<unsigned __int128>(b.points[k].error) ||
            a.points[k].failed != b.points[k].failed)
            return false;
    return true;
}
} // namespace

// A seed and the switch come back from the file, the present choice's and
// each kept set's their own; the text is written again byte for byte.
TEST(StudySeed, RoundTripsThroughTheFile)
{
    StudyFile study = noisyStudy();
    study.choice.seed = 4294967295u; // the largest
    study.noiseSelectors = true;
    StudyChoice kept = study.choice;
    kept.seed = 7;
    StudyChoice unseeded = study.choice;
    unseeded.seed = 0;
    study.kept = {kept, unseeded};
    const std::string text = studyFileText(study);
    EXPECT_NE(text.find("  \"seed\": 4294967295,\n"), std::string::npos) << text;
    EXPECT_NE(text.find("      \"seed\": 7\n"), std::string::npos) << text;
    EXPECT_NE(text.find("  \"noiseSelectors\": true,\n"), std::string::npos) << text;
    const auto read = readStudyFile(text);
    ASSERT_TRUE(read) << read.error();
    EXPECT_TRUE(*read == study);
    EXPECT_EQ(read->choice.seed, 4294967295u);
    ASSERT_EQ(read->kept.size(), 2u);
    EXPECT_EQ(read->kept[0].seed, 7u);
    EXPECT_EQ(read->kept[1].seed, 0u);
    EXPECT_TRUE(read->noiseSelectors);
    EXPECT_EQ(studyFileText(*read), text);
}

// Seed 0 and the switch off write nothing: a study without them is the
// text every older file holds; "noiseSelectors": false is read as well.
TEST(StudySeed, DefaultsAreNotWritten)
{
    const StudyFile study = noisyStudy();
    const std::string text = studyFileText(study);
    EXPECT_EQ(text.find("seed"), std::string::npos) << text;
    EXPECT_EQ(text.find("noiseSelectors"), std::string::npos) << text;
    const auto off = readStudyFile(
        replaced(text, "\"judged\": \"\",", "\"judged\": \"\", \"noiseSelectors\": false,"));
    ASSERT_TRUE(off) << off.error();
    EXPECT_TRUE(*off == study);
}

// A seed is a whole number from 0 to 4294967295, nothing else.
TEST(StudySeed, RefusesBadSeeds)
{
    const std::string good = studyFileText(noisyStudy());
    const std::string models = "\"models\": true,";
    const std::string message = "\"seed\": must be a whole number from 0 to 4294967295";
    const struct
    {
        const char *name;
        std::string text;
        std::string message;
    } rows[] = {
        {"negative", replaced(good, models, models + " \"seed\": -1,"), message},
        {"beyond 32 bits", replaced(good, models, models + " \"seed\": 4294967296,"), message},
        {"a fraction", replaced(good, models, models + " \"seed\": 1.5,"), message},
        {"a text", replaced(good, models, models + " \"seed\": \"7\","), message},
        {"the switch as a number",
         replaced(good, "\"judged\": \"\",", "\"judged\": \"\", \"noiseSelectors\": 1,"),
         "\"noiseSelectors\": must be true or false"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const auto read = readStudyFile(row.text);
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error(), row.message);
    }
}

// The seed changes every curve of a noisy function, over h and along x,
// and none of a smooth one: the study's experiments draw it.
TEST(StudySeed, ChangesTheCurvesOfNoisyFunctionsOnly)
{
    for (const char *function : {"sin(x) + noise(1e-6)", "sin"}) {
        SCOPED_TRACE(function);
        StudyChoice first = noisyStudy().choice;
        first.function = function;
        first.alongIntervals = 20;
        StudyChoice second = first;
        second.seed = 12345;
        const TestFunction f = *TestFunction::parse(function);
        const StudyCurves a = computeStudy(f, first), b = computeStudy(f, second);
        ASSERT_EQ(a.overH.size(), 1u);
        ASSERT_EQ(b.overH.size(), 1u);
        const bool noisy = std::string(function) != "sin";
        EXPECT_EQ(sameBits(a.overH[0], b.overH[0]), !noisy);
        EXPECT_EQ(sameBits(a.along[0], b.along[0]), !noisy);
        // The same seed again gives the same curves.
        EXPECT_TRUE(sameBits(computeStudy(f, second).overH[0], b.overH[0]));
        EXPECT_EQ(b.chosen.experiments[0].function.seed(), 12345u);
    }
}

// The batch takes a file's seed as --seed (an option after --study
// overrides it, one before it is overridden) and writes --seed into the
// file it saves.
TEST(StudySeed, BatchTakesAndSavesTheSeed)
{
    QTemporaryDir folder;
    const std::string saved = folder.filePath("seeded.slopewise").toStdString();
    const std::vector<std::string> curve{"--function", "sin(x) + noise(1e-6)", "--formula",
                                         "central",    "--precision",          "binary64"};
    std::vector<std::string> save = curve;
    save.insert(save.end(),
                {"--sweep-h", "1", "--h-points", "30", "--seed", "5", "--save-study", saved});
    ASSERT_EQ(inprocess::runArgs(save).status, 0);
    const auto file = loadStudyFile(saved);
    ASSERT_TRUE(file) << file.error();
    EXPECT_EQ(file->choice.seed, 5u);

    const auto sweep = [&](std::vector<std::string> args) {
        const inprocess::Outcome run = inprocess::runArgs(args);
        EXPECT_EQ(run.status, 0) << run.err;
        return run.out;
    };
    std::vector<std::string> direct = curve;
    direct.insert(direct.end(), {"--sweep-h", "1", "--h-points", "30", "--seed", "5"});
    const std::string fromFile = sweep({"--study", saved});
    EXPECT_EQ(fromFile, sweep(direct));
    direct.back() = "6";
    EXPECT_NE(fromFile, sweep(direct));
    EXPECT_EQ(sweep({"--study", saved, "--seed", "6"}), sweep(direct));
    // A --seed before --study is overridden by the file's.
    EXPECT_EQ(sweep({"--seed", "6", "--study", saved}), fromFile);
}

// A kept set that differs only by its seed is named by it.
TEST(StudySeed, KeptSetIsNamedByItsSeed)
{
    const StudyChoice now = noisyStudy().choice;
    StudyChoice kept = now;
    kept.seed = 7;
    EXPECT_EQ(keptName(kept, now, 1, '.'), "seed 7");
    EXPECT_EQ(keptName(now, now, 2, '.'), "kept 2");
}
