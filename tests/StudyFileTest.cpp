/*
 * Checks that a study survives being written to text and read back, and that text which is no
 * valid study is refused with a message. The tests go through two calls: studyFileText turns a
 * StudyFile into text, and readStudyFile gives either a study or an error. One helper builds a
 * study far from the defaults for the round trip, the readable text and the damage test. The other
 * makes a small valid text and swaps one piece of it, so that a refusal can be traced to that
 * piece. The expected messages are compared word for word, so changing the wording, the field
 * order or the defaults in the format means changing rows here too.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "experiments/StudyFile.h"

namespace {
// A study with every field away from its default: f'' alone with formulas
// of both derivatives ticked in their own order, numbers whose 17th digit
// matters, subnormals, kept sets.
StudyFile everyField()
{
    StudyFile study;
    StudyChoice &c = study.choice;
    c.function = "exp(x)*x^2 - cos(3*x)/7";
    c.derivatives = {2};
    // The file splits these into one list per derivative: "formulas1" gets seven-point and
    // forward, "formulas2" gets five-point. The formulas of f' stand first here, and their order
    // within each list has to survive. They are kept although only derivative 2 is chosen above.
    c.formulas = {FormulaId::SevenPoint, FormulaId::Forward, FormulaId::FivePoint2};
    c.precisions = {Precision::Binary128, Precision::Binary16, Precision::X87};
    c.x = 0.1;
    c.alongH = 1.0 / 3;
    // The smallest positive double, about 4.94e-324, is still above 0 and so a valid start of the
    // h range. Its shortest decimal is 5e-324.
    c.hFrom = std::numeric_limits<double>::denorm_min();
    c.hTo = 2.5e300;
    c.hPoints = 77;
    c.x0 = -std::numeric_limits<double>::denorm_min();
    // The next double after 1, which is 1 + 2^-52. Written with too few digits it would read back
    // as plain 1 and the comparison would fail.
    c.x1 = std::nextafter(1.0, 2.0);
    c.relative = true;
    c.models = false;
    study.selectors = {SelectorId::Mathur, SelectorId::Fixed};
    // The largest count that is accepted; the refusal rows below go one past it.
    study.selectorIntervals = kStudyMaxSelectorIntervals;
    study.judged = "five-point/binary128";
    StudyChoice kept;
    kept.function = "noisy-sin";
    kept.x = -1e-310;
    // c refers to study.choice, so the second kept set is a copy of the choice as filled in above.
    // This has to stay after those assignments, or the copy would miss some of them.
    study.kept = {kept, c, StudyChoice{}};
    study.presentationScale = 0.75;
    return study;
}

// The default study's text with one piece replaced.
std::string withReplaced(const std::string &from, const std::string &to)
{
    // One kept set and two selectors give the rows something to replace inside "kept" and
    // "selectors". The kept set repeats the field names of the choice, and find takes the first
    // match, so a piece meant for the kept set needs its deeper indentation to be told apart.
    StudyFile study;
    study.selectors = {SelectorId::Fixed, SelectorId::Model};
    study.kept = {StudyChoice{}};
    std::string text = studyFileText(study);
    const std::size_t at = text.find(from);
    // This check does not end the function, since gtest's ASSERT macros need a function returning
    // void. The condition below then keeps replace from throwing on npos, and the text goes back
    // unchanged.
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}
} // namespace

// Save then read gives the same study, every Double bit for bit, and the
// same text again.
TEST(StudyFile, RoundTripsEveryField)
{
    // Empty lists are valid: a study with no selector, precision or formula ticked is written and
    // read like the others.
    StudyFile noSelectors;
    noSelectors.selectors.clear();
    noSelectors.choice.precisions.clear();
    noSelectors.choice.formulas.clear();
    StudyFile largest;
    largest.choice.x = std::numeric_limits<double>::max();
    // With x1 at the other end, the width x1 - x0 overflows to infinity, yet both ends are finite
    // and in order, so the study must be accepted.
    largest.choice.x0 = -std::numeric_limits<double>::max();
    largest.choice.x1 = std::numeric_limits<double>::max();
    largest.choice.alongH = 9007199254740993.0; // 2^53 + 2 after rounding
    largest.choice.hTo = 1e22;
    // The upper end of the accepted 0.5 to 2 belongs to the range.
    largest.presentationScale = 2;
    // Exactly the most kept sets allowed; one more is refused in the malformed rows.
    largest.kept.assign(kStudyMaxKept, StudyChoice{});
    const struct
    {
        const char *name;
        StudyFile study;
    } rows[] = {{"defaults", StudyFile{}},
                {"every field", everyField()},
                {"nothing ticked", noSelectors},
                {"largest numbers, most kept sets", largest}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const std::string text = studyFileText(row.study);
        const auto read = readStudyFile(text);
        ASSERT_TRUE(read) << read.error();
        EXPECT_TRUE(*read == row.study);
        // Saving what was read must not alter the file, so opening and saving a study again leaves
        // its text as it was.
        EXPECT_EQ(studyFileText(*read), text);
    }
}

// The text a reader sees: names as the batch command spells them, numbers
// as the shortest decimals that read back to them (0.1, not
// 0.10000000000000001).
TEST(StudyFile, TextIsReadable)
{
    const std::string text = studyFileText(everyField());
    // Some pieces span line ends to fix places as well: the format and version follow each other,
    // and the presentation scale is the last field before the closing brace and a final line feed.
    for (const char *piece :
         {"\"format\": \"slopewise-study\",\n  \"version\": 1,\n", "\"derivatives\": [2],\n",
          "\"formulas1\": [\"seven-point\", \"forward\"],\n", "\"formulas2\": [\"five-point\"],\n",
          "\"precisions\": [\"binary128\", \"binary16\", \"x87\"],\n", "\"x\": 0.1,\n",
          "\"x0\": -5e-324,\n", "\"selectors\": [\"mathur\", \"fixed\"],\n",
          "\"judged\": \"five-point/binary128\",\n", "\"presentationScale\": 0.75\n}\n"})
        EXPECT_NE(text.find(piece), std::string::npos) << piece << "\nin\n" << text;
}

// Each malformed text is refused with a message naming its field.
TEST(StudyFile, RefusesMalformedTexts)
{
    // Offsets found in this text serve two rows. The truncated one is cut at such an offset, which
    // is then also the byte its message names. The one with too many points replaces the
    // precisions after "hPoints" has grown by three characters; the offset still fits only because
    // the precisions come earlier in the text. Its two default formulas in six precisions make 12
    // curves, and 12 x 100000 = 1200000 points exceed the 1000000 allowed.
    const std::string good = withReplaced("", "");
    const struct
    {
        const char *name;
        std::string text;
        // The whole message expected. Where a text breaks several rules, it also fixes which is
        // reported: four empty objects before the one kept set make five, and the count is named
        // rather than their missing fields.
        std::string message;
    } rows[] = {
        {"empty", "", "not a study file: illegal value at byte 0"},
        {"truncated", good.substr(0, good.find("\"x\": 0")),
         "not a study file: unterminated object at byte " + std::to_string(good.find("\"x\": 0"))},
        {"binary garbage", std::string("\x89PNG\r\n\x1a\n\0\0\xff", 12),
         "not a study file: illegal value at byte 1"},
        {"a list", "[1, 2]", "not a study file: no JSON object"},
        {"another format", withReplaced("slopewise-study", "slopewise-plot"),
         "not a study file: no \"format\": \"slopewise-study\""},
        {"newer version", withReplaced("\"version\": 1", "\"version\": 2"),
         "version 2 is newer than this program reads (1)"},
        {"version as text", withReplaced("\"version\": 1", "\"version\": \"1\""),
         "\"version\": must be a whole number from 1"},
        {"missing field", withReplaced("  \"hTo\": 1,\n", ""), "missing field \"hTo\""},
        {"missing field of a kept set", withReplaced("      \"models\": true\n", "\"x\":1\n"),
         "\"kept\"[0]: missing field \"models\""},
        {"unknown field", withReplaced("\"judged\"", "\"judge\": \"\", \"judged\""),
         "unknown field \"judge\""},
        {"unknown precision", withReplaced("[\"x87\"]", "[\"x87\", \"binary64\", \"binary99\"]"),
         "\"precisions\"[2]: unknown precision \"binary99\""},
        {"formula of the other derivative",
         withReplaced("\"formulas1\": [\"central\"]", "\"formulas1\": [\"three-point\"]"),
         "\"formulas1\"[0]: unknown formula for f' \"three-point\""},
        {"a long unknown name, cut in the message",
         withReplaced("[\"x87\"]", "[\"" + std::string(100000, 'b') + "\"]"),
         "\"precisions\"[0]: unknown precision \"" + std::string(64, 'b') + "\"..."},
        {"a control character, escaped", withReplaced("[\"x87\"]", "[\"x87\\u0007\"]"),
         "\"precisions\"[0]: unknown precision \"x87\\u0007\""},
        {"unknown selector", withReplaced("[\"fixed\",", "[\"fixd\","),
         "\"selectors\"[0]: unknown selector \"fixd\""},
        {"unknown judged curve", withReplaced("\"judged\": \"\"", "\"judged\": \"central\""),
         "\"judged\": unknown curve \"central\""},
        {"number as text", withReplaced("\"x\": 0,", "\"x\": \"0\","), "\"x\": must be a number"},
        {"flag as number", withReplaced("\"relative\": false", "\"relative\": 0"),
         "\"relative\": must be true or false"},
        {"derivative twice", withReplaced("[1, 2]", "[1, 1]"),
         "\"derivatives\"[1]: must be 1 to 6, each once"},
        {"derivative 7", withReplaced("[1, 2]", "[1, 7]"),
         "\"derivatives\"[1]: must be 1 to 6, each once"},
        {"derivative not whole", withReplaced("[1, 2]", "[1, 2.5]"),
         "\"derivatives\"[1]: must be 1 to 6, each once"},
        {"unknown formula of f'''",
         withReplaced("\"formulas2\"", "\"formulas3\": [\"central\"],\n  \"formulas2\""),
         "\"formulas3\"[0]: unknown formula for f''' \"central\""},
        {"h of 0", withReplaced("\"h\": 0.001", "\"h\": 0"), "\"h\": must be above 0"},
        {"h range reversed", withReplaced("\"hTo\": 1,", "\"hTo\": 1e-17,"),
         "\"hTo\": must be above \"hFrom\""},
        {"too few h", withReplaced("\"hPoints\": 400", "\"hPoints\": 1"),
         "\"hPoints\": must be a whole number from 2 to 100000"},
        {"h points not whole", withReplaced("\"hPoints\": 400", "\"hPoints\": 400.5"),
         "\"hPoints\": must be a whole number from 2 to 100000"},
        {"too many points",
         withReplaced("\"hPoints\": 400", "\"hPoints\": 100000")
             .replace(good.find("[\"x87\"]"), 7,
                      "[\"x87\", \"binary64\", \"binary32\", \"binary16\", \"binary128\", "
                      "\"extended\"]"),
         "\"hPoints\": 12 curves of 100000 h are more than 1000000 points"},
        {"x1 below x0", withReplaced("\"x1\": 10", "\"x1\": -10"), "\"x1\": must be above \"x0\""},
        {"N along x too large",
         withReplaced("\"selectorIntervals\": 200", "\"selectorIntervals\": 100001"),
         "\"selectorIntervals\": must be a whole number from 1 to 100000"},
        {"scale too large", withReplaced("\"presentationScale\": 1", "\"presentationScale\": 2.5"),
         "\"presentationScale\": must be from 0.5 to 2"},
        {"bad expression", withReplaced("\"function\": \"sin\"", "\"function\": \"sin(\""), ""},
        {"kept set no object", withReplaced("\"kept\": [", "\"kept\": [1, "),
         "\"kept\"[0]: must be an object"},
        {"too many kept sets", withReplaced("\"kept\": [", "\"kept\": [{}, {}, {}, {}, "),
         "\"kept\": more than 4 kept sets"},
        {"over 1 MiB", std::string(10 << 20, ' '),
         "not a study file: larger than 1 MiB (10485760 bytes)"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const auto read = readStudyFile(row.text);
        // Ends the test at the first text that is accepted, because the lines below need an error
        // to look at.
        ASSERT_FALSE(read);
        if (row.message.empty()) // the parser's own message, after the field
            EXPECT_EQ(read.error().rfind("\"function\": ", 0), 0u) << read.error();
        else
            EXPECT_EQ(read.error(), row.message);
    }
}

// Order does not matter, nor blanks: the fields of a hand-written file in
// another order read as the same study.
TEST(StudyFile, ReadsFieldsInAnyOrder)
{
    // The derivatives are given as 2, 1 on purpose: they count as a set, so this equals the
    // default 1, 2.
    const std::string text = R"({"presentationScale": 1, "kept": [], "judged": "",
        "selectorIntervals": 200, "selectors": [], "models": true, "relative": false,
        "x1": 10, "x0": 0, "hPoints": 400, "hTo": 1, "hFrom": 1e-16, "h": 0.001, "x": 0,
        "precisions": ["x87"], "formulas2": ["three-point"], "formulas1": ["central"],
        "derivatives": [2, 1], "function": "sin", "version": 1, "format": "slopewise-study"})";
    const auto read = readStudyFile(text);
    ASSERT_TRUE(read) << read.error();
    StudyFile expected;
    // The text above lists no selectors; its other fields hold the default values.
    expected.selectors.clear();
    EXPECT_TRUE(*read == expected);
}

// Every cut of a file and many changed bytes give a study or a message,
// never a crash; a cut file is never read as a study, and a message never
// comes empty.
TEST(StudyFile, DamagedFilesGiveMessages)
{
    const std::string good = studyFileText(everyField());
    // The last character is a line feed after the closing brace. Without it the object is still
    // complete and would read as a study, so the longest cut tried is the one that also loses the
    // brace.
    for (std::size_t cut = 0; cut < good.size() - 1; ++cut) {
        const auto read = readStudyFile(good.substr(0, cut));
        ASSERT_FALSE(read) << "cut at " << cut;
        EXPECT_FALSE(read.error().empty());
    }
    std::uint32_t state = 12345; // a fixed sequence: the same bytes every run
    const auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        // The low bits of such a generator modulo 2^32 repeat after short periods, so the lowest
        // eight are dropped. The multiplication wraps, which is well defined for unsigned numbers.
        return state >> 8;
    };
    for (int trial = 0; trial < 3000; ++trial) {
        std::string text = good;
        // One to three bytes change in each trial. The number is drawn once, before the loop, and
        // the same place may be hit twice.
        for (int change = 0, changes = 1 + int(next() % 3); change < changes; ++change)
            text[next() % text.size()] = char(next() & 0xff);
        const auto read = readStudyFile(text);
        // Either outcome is fine, since a changed digit can leave a valid study. What was read
        // must then save to a text that reads again.
        if (read)
            EXPECT_EQ(readStudyFile(studyFileText(*read)).hasValue(), true);
        else
            EXPECT_FALSE(read.error().empty());
    }
}
