#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <string>

#include "compute/RunSequence.h"
#include "platform/DecimalSeparator.h"
#include "platform/Exceptions.h"
#include "platform/NumberText.h"

// Hooks of a run that keep what the window would show, without a window:
// the status line's text, the listing's text and the value fields' texts
// (the last point's X and F(X) as FloatToStr writes them). The plot step is
// `plotStep`, when given. Never cancels.
class RecordingRun : public RunHooks
{
  public:
    explicit RecordingRun(char separator) : m_separator(separator) {}

    void status(const char *text) override { statusText = text; }
    void showPoints(const std::string &lines, std::int64_t, const PointValues &last) override
    {
        listing += lines;
        valueX = FloatToStr(last.x, m_separator);
        valueF = FloatToStr(last.f, m_separator);
    }
    bool keepAlive(std::int64_t, std::int64_t) override { return false; }
    void plot(RunVariables &run) override
    {
        if (plotStep)
            plotStep(run);
    }

    // The listing's lines as the memo holds them: the text without its last
    // line end, split; none for an empty listing.
    QStringList lines() const
    {
        if (listing.empty())
            return {};
        return QString::fromStdString(listing.substr(0, listing.size() - 1)).split(u'\n');
    }

    std::string statusText;
    std::string listing;
    std::string valueX = " ", valueF = " "; // as the reset leaves the fields
    std::function<void(RunVariables &)> plotStep;

  private:
    char m_separator;
};

// Start's run sequence as the window runs it, over `run`, with the user's
// separator for the texts and the listing; gives the message of the error
// that ended it ("" if none).
inline std::string startRun(RunVariables &run, const ParameterTexts &texts, bool show,
                            RecordingRun &hooks)
{
    RunRequest request;
    request.texts = texts;
    request.readSeparator = request.separator = DecimalSeparator();
    request.show = show;
    try {
        runSequence(run, request, hooks);
    } catch (const Exception &error) {
        return error.what();
    }
    return {};
}
