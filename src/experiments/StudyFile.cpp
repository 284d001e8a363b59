/*
 * Writes a study as JSON text, reads such text back with every field checked, and compares studies
 * for equality. The text is built by hand, in a fixed field order and with numbers in their
 * shortest form, while reading goes through Qt's JSON parser. The reader takes fields by name out
 * of a copy of each object, so that whatever remains at the end is an unknown field. A fault
 * inside the reader is thrown with the path of its field and becomes a returned message at the
 * public boundary. The study's own choice and each kept set share one writer and one reader, so a
 * field must be added to both together.
 */
#include "experiments/StudyFile.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <optional>

#include "experiments/Stencil.h"
#include "experiments/TestFunction.h"

// Compares field by field, so a field added to StudyChoice must be added here by hand or two
// choices that differ in it count as equal.
bool operator==(const StudyChoice &a, const StudyChoice &b)
{
    // The bit patterns decide, not the values: 0.0 and -0.0 differ, and a NaN equals a NaN of the
    // same bits, so a choice always equals its own copy.
    const auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
    return a.function == b.function && a.derivatives == b.derivatives && a.formulas == b.formulas &&
           a.stencils == b.stencils && a.precisions == b.precisions && bits(a.x) == bits(b.x) &&
           bits(a.hFrom) == bits(b.hFrom) && bits(a.hTo) == bits(b.hTo) && a.hPoints == b.hPoints &&
           bits(a.x0) == bits(b.x0) && bits(a.x1) == bits(b.x1) &&
           a.alongIntervals == b.alongIntervals && bits(a.alongH) == bits(b.alongH) &&
           a.relative == b.relative && a.models == b.models && a.seed == b.seed;
}

// The kept sets are compared in order, each with the operator above; the scale goes by its bits
// for the same reason as the Doubles there.
bool StudyFile::operator==(const StudyFile &other) const
{
    return choice == other.choice && selectors == other.selectors &&
           selectorIntervals == other.selectorIntervals && judged == other.judged &&
           noiseSelectors == other.noiseSelectors && kept == other.kept &&
           caption == other.caption &&
           std::bit_cast<std::uint64_t>(presentationScale) ==
               std::bit_cast<std::uint64_t>(other.presentationScale);
}

// The number of curves a choice asks for, which readChoice holds against the limit on points.
// Example: two chosen formulas, one for f' and one for f'', with both orders chosen, one typed
// stencil and two precisions give (2 + 1 * 2) * 2 = 8.
std::int64_t studyCurveCount(const StudyChoice &choice)
{
    std::int64_t count = 0;
    // Walking the table rather than the choice's list counts a formula once even if it is listed
    // twice, and skips one whose derivative is not chosen.
    for (const Formula &formula : formulas())
        if (std::find(choice.formulas.begin(), choice.formulas.end(), formula.id) !=
                choice.formulas.end() &&
            choice.derivatives.has(formula.derivative))
            ++count;
    // Each typed stencil counts once per chosen order, a repeated one again, without being parsed
    // here.
    count += std::int64_t(choice.stencils.size() * choice.derivatives.orders().size());
    return count * std::int64_t(choice.precisions.size());
}

// Turns one typed text into a formula for derivative d. A single letter f anywhere selects the
// quotient parser, so "-1,0,1" is read as offsets and a text with f(1) in it as a quotient.
Expected<const Formula *, std::string> typedStencil(const std::string &typed, int d)
{
    // A quotient names its values f(k); offsets are numbers alone.
    if (typed.find('f') != std::string::npos)
        return quotientFormula(typed, d);
    const auto offsets = parseStencilOffsets(typed);
    if (!offsets)
        return offsets.error();
    return stencilFormula(*offsets, d);
}

// Stops at the first text that gives no formula for d and returns its message with the text quoted
// in front; otherwise the result has one formula per typed stencil, in their order.
Expected<std::vector<const Formula *>, std::string> typedStencils(const StudyChoice &choice, int d)
{
    std::vector<const Formula *> out;
    for (const std::string &typed : choice.stencils) {
        const auto formula = typedStencil(typed, d);
        if (!formula)
            return "'" + typed + "': " + formula.error();
        out.push_back(*formula);
    }
    return out;
}

// The first fault among the typed stencils, tried for each chosen order from the lowest up, or an
// empty text if there is none. A fault is never empty itself, as it starts with the quoted
// stencil. With no order chosen no stencil is parsed.
std::string typedStencilsFault(const StudyChoice &choice)
{
    for (const int d : choice.derivatives.orders())
        if (const auto stencils = typedStencils(choice, d); !stencils)
            return stencils.error();
    return {};
}

namespace {
// The id is used as an index, so the table's rows must stand in the order of the FormulaId values.
const Formula &formulaRow(FormulaId id)
{
    return formulas()[std::size_t(id)];
}

// The key of derivative d's formulas: "formulas1" ... "formulas6".
std::string formulasKey(int d)
{
    return "formulas" + std::to_string(d);
}

// As for formulaRow, the rows of stepSelectors() must stand in the order of the SelectorId values.
std::string_view selectorName(SelectorId id)
{
    return stepSelectors()[std::size_t(id)].name;
}

// The shortest decimal that reads back to the same Double ("1e-16", not
// "9.9999999999999998e-17"), so the file reads as typed. A zero is
// written "0" whatever its sign: Qt's JSON reader takes "-0.0" as the whole
// number 0, and the text stays the one that is read back.
std::string number(double value)
{
    if (value == 0)
        return "0";
    // The shortest form of a Double takes at most 24 characters, as in "-2.2250738585072014e-308",
    // so the conversion cannot run out of room and its error code is not looked at. to_chars
    // writes no closing zero; the end pointer gives the length. The value must be finite, since
    // "inf" and "nan" are not JSON.
    char text[32];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

// Quotes a text as a JSON string. Bytes from 0x80 up pass unchanged, so UTF-8 text stays readable
// in the file.
std::string jsonText(std::string_view text)
{
    std::string out = "\"";
    for (const char c : text) {
        // char may be signed; without the cast a UTF-8 byte such as 0xC3 would be negative, count
        // as below 0x20 and be escaped as a control character.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (byte < 0x20 || byte == 0x7f) {
            static constexpr char kHex[] = "0123456789abcdef";
            out += "\\u00";
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        } else {
            out += c;
        }
    }
    return out + '"';
}

// Joins the items as a JSON list; `text` must return finished JSON for an item, quotes included.
template <typename Items, typename Text> std::string array(const Items &items, Text text)
{
    std::string out = "[";
    for (const auto &item : items) {
        // More than the opening bracket means that an item has been written, so a comma is due:
        // "[1" becomes "[1, 2". This holds because no item's JSON text is empty.
        if (out.size() > 1)
            out += ", ";
        out += text(item);
    }
    return out + ']';
}

// The choice's fields, one a line, each line starting with `indent`.
std::string choiceFields(const StudyChoice &c, const std::string &indent)
{
    // The order of the choice is kept within one derivative. Across derivatives it is not: the
    // reader joins the lists again by ascending order.
    const auto formulaIds = [&](int derivative) {
        std::vector<FormulaId> ids;
        for (const FormulaId id : c.formulas)
            if (formulaRow(id).derivative == derivative)
                ids.push_back(id);
        return ids;
    };
    // Names are written rather than ids, so the file does not depend on the numbering of the enum.
    // A name is looked up together with its derivative, which is why each order has its own key.
    const auto formulaNames = [&](int derivative) {
        return array(formulaIds(derivative),
                     [](FormulaId id) { return jsonText(formulaRow(id).name); });
    };
    // The values here are finished JSON. The loop below hangs the optional lines on the key
    // "formulas2", so renaming that entry would drop the higher orders and the stencils from the
    // file.
    const std::pair<const char *, std::string> fields[] = {
        {"function", jsonText(c.function)},
        {"derivatives", array(c.derivatives.orders(), [](int d) { return std::to_string(d); })},
        {"formulas1", formulaNames(1)},
        {"formulas2", formulaNames(2)},
        {"precisions",
         array(c.precisions, [](Precision p) { return jsonText(precisionInfo(p).name); })},
        {"x", number(c.x)},
        {"h", number(c.alongH)},
        {"hFrom", number(c.hFrom)},
        {"hTo", number(c.hTo)},
        {"hPoints", std::to_string(c.hPoints)},
        {"x0", number(c.x0)},
        {"x1", number(c.x1)},
        {"relative", c.relative ? "true" : "false"},
        {"models", c.models ? "true" : "false"}};
    // Every line, optional or not, ends in a comma and a line break. The callers rely on it: the
    // study goes on with further fields, and a kept set has its last comma cut off.
    std::string out;
    for (const auto &[name, value] : fields) {
        out += indent + jsonText(name) + ": " + value + ",\n";
        // The higher orders' formulas follow f''s, each only where its
        // order is chosen or has formulas, so that a study of f' and f''
        // reads as it always did.
        if (std::string_view(name) == "formulas2")
            for (int d = 3; d <= kMaxDerivative; ++d)
                if (c.derivatives.has(d) || !formulaIds(d).empty())
                    out += indent + jsonText(formulasKey(d)) + ": " + formulaNames(d) + ",\n";
        // The typed stencils after the formulas, only when there are some.
        if (std::string_view(name) == "formulas2" && !c.stencils.empty())
            out += indent + jsonText("stencils") + ": " + array(c.stencils, jsonText) + ",\n";
    }
    // Written only for another realisation than the first, so that a file
    // of a function without noise reads as before.
    if (c.seed != 0)
        out += indent + "\"seed\": " + std::to_string(c.seed) + ",\n";
    return out;
}
} // namespace

// Fields at their defaults, such as an empty caption or unset noiseSelectors, are left out, and
// the reader treats exactly these as optional.
std::string studyFileText(const StudyFile &study)
{
    std::string out = "{\n  \"format\": \"slopewise-study\",\n  \"version\": " +
                      std::to_string(kStudyFileVersion) + ",\n";
    if (!study.caption.empty())
        out += "  \"caption\": " + jsonText(study.caption) + ",\n";
    out += choiceFields(study.choice, "  ");
    out += "  \"selectors\": " +
           array(study.selectors, [](SelectorId id) { return jsonText(selectorName(id)); }) + ",\n";
    out += "  \"selectorIntervals\": " + std::to_string(study.selectorIntervals) + ",\n";
    out += "  \"judged\": " + jsonText(study.judged) + ",\n";
    if (study.noiseSelectors)
        out += "  \"noiseSelectors\": true,\n";
    out += "  \"kept\": [";
    for (std::size_t k = 0; k < study.kept.size(); ++k) {
        std::string fields = choiceFields(study.kept[k], "      ");
        // The text ends in a comma and a line break, so the comma is the second character from the
        // end; erasing it alone keeps the break. JSON allows no comma before the closing brace.
        fields.erase(fields.size() - 2, 1); // the last field's comma
        // The separator goes before each set, a bare line break for the first, so no comma follows
        // the last one.
        out += std::string(k == 0 ? "\n" : ",\n") + "    {\n" + fields + "    }";
    }
    // Without kept sets the list closes on its own line as "kept": [].
    out += study.kept.empty() ? "],\n" : "\n  ],\n";
    out += "  \"presentationScale\": " + number(study.presentationScale) + "\n}\n";
    return out;
}

namespace {
// A problem found while reading: the message, already naming its field.
struct Problem
{
    // Thrown from any depth of the reader and caught in readStudyFile, which returns it as the
    // error.
    std::string message;
};

// A name as a message quotes it: escaped, and cut after 64 bytes so that
// a pasted megabyte does not fill the error box.
std::string shortText(const std::string &text)
{
    // The cut is made before escaping, so it cannot split an escape sequence; the quoted result
    // may be longer than 64 bytes.
    constexpr std::size_t kLongest = 64;
    return text.size() <= kLongest ? jsonText(text) : jsonText(text.substr(0, kLongest)) + "...";
}

// One JSON object being read: its fields are taken by name, each checked
// for its type, and a field left over is unknown.
class Fields
{
  public:
    // `where` must be empty or end in a ".", as path() puts the name right behind it and prefix()
    // cuts that character off. The object is held by value, so taking fields out leaves the parsed
    // document as it was.
    Fields(const QJsonObject &object, std::string where) : m_object(object), m_where(where) {}

    // `"name"` or `"kept"[0]."name"`.
    std::string path(const char *name) const { return m_where + '"' + name + '"'; }

    bool has(const char *name) const { return m_object.contains(QLatin1String(name)); }

    // Hands out a required field and removes it, which is how finish() knows what was never asked
    // for. A second take of the same name therefore reports it as missing; test optional fields
    // with has() first.
    QJsonValue take(const char *name)
    {
        const auto found = m_object.constFind(QLatin1String(name));
        if (found == m_object.constEnd())
            throw Problem{prefix() + "missing field \"" + name + '"'};
        // Copied before the removal, which invalidates the iterator.
        const QJsonValue value = *found;
        m_object.remove(QLatin1String(name));
        return value;
    }

    std::string text(const char *name)
    {
        const QJsonValue value = take(name);
        if (!value.isString())
            throw Problem{path(name) + ": must be a text"};
        return value.toString().toStdString();
    }

    bool flag(const char *name)
    {
        const QJsonValue value = take(name);
        if (!value.isBool())
            throw Problem{path(name) + ": must be true or false"};
        return value.toBool();
    }

    double real(const char *name)
    {
        const QJsonValue value = take(name);
        // An infinity must stop here, since it would pass later range checks such as hTo > hFrom.
        if (!value.isDouble() || !std::isfinite(value.toDouble()))
            throw Problem{path(name) + ": must be a number"};
        return value.toDouble();
    }

    // The conversion to int is exact: the value is whole and lies between two ints.
    int whole(const char *name, int least, int most) { return int(wholeIn(name, least, most)); }

    // A whole number from `least` to `most`, both exact in a Double.
    double wholeIn(const char *name, double least, double most)
    {
        const QJsonValue value = take(name);
        // Anything but a number gives 0 here and is refused by isDouble() below. The negated range
        // test also refuses a NaN, and floor refuses fractions: 2.5 is not 2, while 1e2 passes as
        // 100.
        const double v = value.toDouble();
        if (!value.isDouble() || !(v >= least && v <= most) || v != std::floor(v))
            throw Problem{path(name) + ": must be a whole number from " +
                          std::to_string(std::int64_t(least)) + " to " +
                          std::to_string(std::int64_t(most))};
        return v;
    }

    // The array's texts, each looked up by `find`; `kind` names an unknown
    // one: "precision".
    template <typename Find>
    auto names(const char *name, const char *kind, Find find)
        -> std::vector<std::decay_t<decltype(*find(std::string_view()))>>
    {
        // `find` must return something that can be tested and dereferenced, such as an optional;
        // the type behind it becomes the element type. Order and repeats are kept. An unknown
        // entry is reported by its index from 0, as in "precisions"[1]: unknown precision "abc".
        const QJsonValue value = take(name);
        if (!value.isArray())
            throw Problem{path(name) + ": must be a list"};
        std::vector<std::decay_t<decltype(*find(std::string_view()))>> out;
        const QJsonArray items = value.toArray();
        for (qsizetype i = 0; i < items.size(); ++i) {
            const std::string at = path(name) + '[' + std::to_string(i) + ']';
            if (!items[i].isString())
                throw Problem{at + ": must be a text"};
            const std::string text = items[i].toString().toStdString();
            const auto found = find(text);
            if (!found)
                throw Problem{at + ": unknown " + kind + ' ' + shortText(text)};
            out.push_back(*found);
        }
        return out;
    }

    // No field may be left: a misspelt one is named, not ignored.
    void finish() const
    {
        // Call it once every field, the optional ones included, has been taken. One leftover is
        // named even if there are several.
        if (!m_object.isEmpty())
            throw Problem{prefix() + "unknown field " +
                          shortText(m_object.begin().key().toStdString())};
    }

  private:
    // What a message about the object itself starts with: `"kept"[0]: `.
    std::string prefix() const
    {
        // Turns the stored path "kept"[0]. into "kept"[0]: by dropping the dot; the top object has
        // no path and so no prefix.
        return m_where.empty() ? std::string() : m_where.substr(0, m_where.size() - 1) + ": ";
    }

    QJsonObject m_object;
    std::string m_where; // the object's own path and a ".", or empty
};

std::vector<FormulaId> formulasOf(Fields &fields, const char *name, int derivative)
{
    // Kept in a local, since names() takes a bare pointer that must stay valid throughout the
    // call.
    const std::string kind = "formula for " + std::string(derivativeNames(derivative).plain);
    return fields.names(name, kind.c_str(),
                        [derivative](std::string_view text) -> std::optional<FormulaId> {
                            // The lookup includes the derivative, so a name that exists only for
                            // another order is refused under this key.
                            const Formula *formula = formulaByName(text, derivative);
                            return formula ? std::optional(formula->id) : std::nullopt;
                        });
}

// Reads the fields shared by the study and a kept set, and leaves finish() to the caller, who may
// have more to take. The order matters: the stencils are checked against the derivatives, hTo
// against hFrom, and the limit on points needs formulas, stencils and precisions first.
StudyChoice readChoice(Fields &fields)
{
    StudyChoice c;
    c.function = fields.text("function");
    // Parsed only as a check; the choice keeps the text as typed.
    if (const auto function = TestFunction::parse(c.function); !function)
        throw Problem{fields.path("function") + ": " + function.error().message};
    const QJsonValue derivatives = fields.take("derivatives");
    if (!derivatives.isArray())
        throw Problem{fields.path("derivatives") + ": must be a list"};
    // A new choice starts with orders 1 and 2 set; left in, they would make the first listed 1 or
    // 2 look like a repeat.
    c.derivatives = {};
    const QJsonArray ticked = derivatives.toArray();
    for (qsizetype i = 0; i < ticked.size(); ++i) {
        // A non-number becomes 0, which is no order and so fails the test below.
        const double d = ticked[i].isDouble() ? ticked[i].toDouble() : 0;
        const bool order = d == std::floor(d) && DerivativeSet::isOrder(int(d));
        if (!order || c.derivatives.has(int(d)))
            throw Problem{fields.path("derivatives") + '[' + std::to_string(i) +
                          "]: must be 1 to " + std::to_string(kMaxDerivative) + ", each once"};
        // Only orders that passed isOrder() arrive here, so set() does not throw its out_of_range,
        // which readStudyFile would not catch.
        c.derivatives.set(int(d));
    }
    // "formulas1" and "formulas2" are always there; the higher orders' may
    // be left out.
    c.formulas.clear();
    // Formulas of an order that is not chosen are read and kept as well; studyCurveCount leaves
    // them out of its count.
    for (int d = 1; d <= kMaxDerivative; ++d) {
        const std::string key = formulasKey(d);
        if (d <= 2 || fields.has(key.c_str()))
            for (const FormulaId id : formulasOf(fields, key.c_str(), d))
                c.formulas.push_back(id);
    }
    if (fields.has("stencils")) {
        const QJsonValue stencils = fields.take("stencils");
        if (!stencils.isArray())
            throw Problem{fields.path("stencils") + ": must be a list"};
        const QJsonArray typed = stencils.toArray();
        for (qsizetype i = 0; i < typed.size(); ++i) {
            const std::string at = fields.path("stencils") + '[' + std::to_string(i) + "]";
            if (!typed[i].isString())
                throw Problem{at + ": must be a text"};
            // Each stencil is tried alone, in a scratch choice with the orders just read, so that
            // the message can name its place in the list.
            StudyChoice one;
            one.derivatives = c.derivatives;
            one.stencils = {typed[i].toString().toStdString()};
            if (const std::string fault = typedStencilsFault(one); !fault.empty())
                throw Problem{at + ": " + fault};
            c.stencils.push_back(one.stencils.front());
        }
    }
    c.precisions = fields.names("precisions", "precision", precisionByName);
    c.x = fields.real("x");
    c.alongH = fields.real("h");
    if (!(c.alongH > 0))
        throw Problem{fields.path("h") + ": must be above 0"};
    c.hFrom = fields.real("hFrom");
    if (!(c.hFrom > 0))
        throw Problem{fields.path("hFrom") + ": must be above 0"};
    c.hTo = fields.real("hTo");
    if (!(c.hTo > c.hFrom))
        throw Problem{fields.path("hTo") + ": must be above \"hFrom\""};
    c.hPoints = fields.whole("hPoints", 2, kStudyMaxHPoints);
    // The product is formed in 64 bits, for example 8 curves of 400 h as 3200 points. A choice
    // without curves counts as one, so its widths are still held against the limit.
    if (const std::int64_t curves = std::max<std::int64_t>(1, studyCurveCount(c));
        curves * c.hPoints > kStudyMaxPoints)
        throw Problem{fields.path("hPoints") + ": " + std::to_string(curves) + " curves of " +
                      std::to_string(c.hPoints) + " h are more than " +
                      std::to_string(kStudyMaxPoints) + " points"};
    c.x0 = fields.real("x0");
    c.x1 = fields.real("x1");
    if (!(c.x1 > c.x0))
        throw Problem{fields.path("x1") + ": must be above \"x0\""};
    c.relative = fields.flag("relative");
    c.models = fields.flag("models");
    // Absent means 0, as the writer leaves that out. The upper end, 2^32 - 1, is beyond int but
    // exact in a Double, hence wholeIn rather than whole.
    if (fields.has("seed"))
        c.seed = unsigned(fields.wholeIn("seed", 0, 4294967295.0));
    return c;
}

// "central/binary64": a formula's name (of any derivative) and a
// precision's; empty is the default.
bool knownCurveName(std::string_view name)
{
    if (name.empty())
        return true;
    // The first slash divides the name, so a formula's name must not contain one.
    const std::size_t slash = name.find('/');
    if (slash == std::string_view::npos)
        return false;
    const std::string_view formula = name.substr(0, slash);
    bool known = false;
    // The name carries no derivative, so it is enough that one order knows the formula. Whether
    // the study has chosen that curve is not checked.
    for (int d = 1; d <= kMaxDerivative; ++d)
        known = known || formulaByName(formula, d);
    return known && precisionByName(name.substr(slash + 1));
}

StudyFile readStudy(std::string_view text)
{
    // Tested before parsing, so an oversized text costs no parse.
    if (text.size() > kStudyFileMaxBytes)
        throw Problem{"not a study file: larger than 1 MiB (" + std::to_string(text.size()) +
                      " bytes)"};
    QJsonParseError error;
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray(text.data(), qsizetype(text.size())), &error);
    if (error.error != QJsonParseError::NoError)
        throw Problem{"not a study file: " + error.errorString().toStdString() + " at byte " +
                      std::to_string(error.offset)};
    if (!document.isObject())
        throw Problem{"not a study file: no JSON object"};
    // Looked at before any field is taken, so that some other JSON file is called no study file
    // rather than one with a missing field.
    if (document.object().value(QLatin1String("format")) !=
        QJsonValue(QLatin1String("slopewise-study")))
        throw Problem{"not a study file: no \"format\": \"slopewise-study\""};
    Fields fields(document.object(), {});
    // Already checked; taken only so that finish() does not report it as unknown.
    fields.take("format");
    const QJsonValue version = fields.take("version");
    if (!version.isDouble() || version.toDouble() != std::floor(version.toDouble()) ||
        version.toDouble() < 1)
        throw Problem{"\"version\": must be a whole number from 1"};
    // Compared before the other fields are read, so a newer file is reported by its version and
    // not by the first field unknown here. The comparison stays in Double, as the number may be
    // too large for an int.
    if (version.toDouble() > kStudyFileVersion)
        throw Problem{"version " + number(version.toDouble()) +
                      " is newer than this program reads (" + std::to_string(kStudyFileVersion) +
                      ")"};
    StudyFile study;
    if (fields.has("caption")) {
        study.caption = fields.text("caption");
        // Counted in code points: a character beyond 16 bits counts once here, though it takes two
        // units in a QString and four bytes in UTF-8.
        if (const auto length = QString::fromStdString(study.caption).toUcs4().size();
            length > kStudyMaxCaption)
            throw Problem{fields.path("caption") + ": more than " +
                          std::to_string(kStudyMaxCaption) + " characters (" +
                          std::to_string(length) + ")"};
    }
    study.choice = readChoice(fields);
    // The table's row pointer, null for an unknown name, is turned into an optional id so that
    // names() collects ids and not rows.
    study.selectors = fields.names("selectors", "selector",
                                   [](std::string_view name) -> std::optional<SelectorId> {
                                       const StepSelector *row = stepSelectorByName(name);
                                       return row ? std::optional(row->id) : std::nullopt;
                                   });
    study.selectorIntervals = fields.whole("selectorIntervals", 1, kStudyMaxSelectorIntervals);
    study.judged = fields.text("judged");
    if (!knownCurveName(study.judged))
        throw Problem{fields.path("judged") + ": unknown curve " + shortText(study.judged)};
    if (fields.has("noiseSelectors"))
        study.noiseSelectors = fields.flag("noiseSelectors");
    const QJsonValue kept = fields.take("kept");
    if (!kept.isArray())
        throw Problem{fields.path("kept") + ": must be a list"};
    const QJsonArray sets = kept.toArray();
    // Checked before any set is read, so an overlong list is refused at once.
    if (sets.size() > kStudyMaxKept)
        throw Problem{fields.path("kept") + ": more than " + std::to_string(kStudyMaxKept) +
                      " kept sets"};
    for (qsizetype k = 0; k < sets.size(); ++k) {
        // The closing dot is what Fields expects; the message for a non-object cuts it off again.
        const std::string where = fields.path("kept") + '[' + std::to_string(k) + "].";
        if (!sets[k].isObject())
            throw Problem{where.substr(0, where.size() - 1) + ": must be an object"};
        Fields set(sets[k].toObject(), where);
        study.kept.push_back(readChoice(set));
        // Each set has its own leftovers; the finish() at the end sees only the top object's.
        set.finish();
    }
    study.presentationScale = fields.real("presentationScale");
    // The message spells the limits out, so it must change along with the two constants.
    if (!(study.presentationScale >= kStudyMinScale && study.presentationScale <= kStudyMaxScale))
        throw Problem{fields.path("presentationScale") + ": must be from 0.5 to 2"};
    fields.finish();
    return study;
}
} // namespace

// Only Problem is turned into an error text; any other exception passes through to the caller.
Expected<StudyFile, std::string> readStudyFile(std::string_view text)
{
    try {
        return readStudy(text);
    } catch (const Problem &problem) {
        return problem.message;
    }
}

Expected<StudyFile, std::string> loadStudyFile(const std::string &path)
{
    const std::string name = "'" + path + "': ";
    QFile file(QString::fromStdString(path));
    // A directory also ends here, before an attempt to open it.
    if (!QFileInfo(file).isFile())
        return name + "no such file";
    if (!file.open(QIODevice::ReadOnly))
        return name + file.errorString().toStdString();
    // The size is asked first, so that a huge file is refused without being read.
    if (const qint64 size = file.size(); size > qint64(kStudyFileMaxBytes))
        return name + "not a study file: larger than 1 MiB (" + std::to_string(size) + " bytes)";
    // One byte more than the limit shows a file that grew meanwhile.
    const QByteArray bytes = file.read(qint64(kStudyFileMaxBytes) + 1);
    // A failed read can return fewer bytes or none, which would otherwise be reported as broken
    // JSON.
    if (file.error() != QFileDevice::NoError)
        return name + file.errorString().toStdString();
    // The view points into `bytes`, which must live until the call returns; the study holds its
    // own copies of the texts.
    auto study = readStudyFile(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    if (!study)
        return name + study.error();
    return study;
}
