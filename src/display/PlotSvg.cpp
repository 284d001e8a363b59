#include "display/PlotSvg.h"

#include <cstdio>
#include <map>

#include "platform/NumberText.h"

namespace {
// Room around the pane for the texts, in pane pixels.
constexpr int kLeftMargin = 120, kTopMargin = 8, kRightMargin = 24, kBottomMargin = 22;

std::string colourText(TColor colour)
{
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", colour & 0xFF, (colour >> 8) & 0xFF,
                  (colour >> 16) & 0xFF);
    return text;
}

std::string number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

// The text without leading and trailing blanks, with XML's special
// characters escaped.
std::string xmlText(const std::string &text)
{
    std::string result;
    for (const char c : Trim(text)) {
        switch (c) {
        case '&':
            result += "&amp;";
            break;
        case '<':
            result += "&lt;";
            break;
        case '>':
            result += "&gt;";
            break;
        case '"':
            result += "&quot;";
            break;
        default:
            result += c;
        }
    }
    return result;
}

void addText(std::string &svg, double x, double y, const char *anchor, const std::string &text)
{
    svg += "  <text x=\"" + number(x) + "\" y=\"" + number(y) + "\" text-anchor=\"" + anchor +
           "\">" + xmlText(text) + "</text>\n";
}
} // namespace

std::string paneSvg(const VectorCanvas &canvas, const PaneTexts &texts)
{
    const int width = canvas.Width(), height = canvas.Height();
    const int fullWidth = kLeftMargin + width + kRightMargin;
    const int fullHeight = kTopMargin + height + kBottomMargin;
    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
                      std::to_string(fullWidth) + "\" height=\"" + std::to_string(fullHeight) +
                      "\" viewBox=\"0 0 " + std::to_string(fullWidth) + ' ' +
                      std::to_string(fullHeight) + "\">\n";

    svg += " <g font-family=\"Nimbus Sans, Helvetica, Arial, sans-serif\" font-size=\"12\" "
           "fill=\"#000000\">\n";
    const double left = kLeftMargin, top = kTopMargin;
    addText(svg, left - 4, top + 10, "end", texts.max);
    addText(svg, left - 4, top + height, "end", texts.min);
    addText(svg, left - 4, top + height / 2.0 + 4, "end", texts.caption);
    addText(svg, left, top + height + 16, "start", texts.xmin);
    addText(svg, left + width / 2.0, top + height + 16, "middle", "X");
    addText(svg, left + width, top + height + 16, "end", texts.xmax);
    svg += " </g>\n";

    // The pane at its own coordinates, moved into place and clipped to its
    // size, as the bitmap cuts what lies outside it.
    svg += " <defs><clipPath id=\"pane\"><rect x=\"0\" y=\"0\" width=\"" + std::to_string(width) +
           "\" height=\"" + std::to_string(height) + "\"/></clipPath></defs>\n";
    svg += " <g transform=\"translate(" + std::to_string(kLeftMargin) + ' ' +
           std::to_string(kTopMargin) + ")\" clip-path=\"url(#pane)\">\n";
    for (const auto &frame : canvas.frames()) {
        const int w = frame.x2 - frame.x1, h = frame.y2 - frame.y1;
        svg += "  <rect x=\"" + std::to_string(frame.x1) + "\" y=\"" + std::to_string(frame.y1) +
               "\" width=\"" + std::to_string(w) + "\" height=\"" + std::to_string(h) +
               "\" fill=\"#ffffff\"/>\n";
        svg += "  <rect x=\"" + number(frame.x1 + 0.5) + "\" y=\"" + number(frame.y1 + 0.5) +
               "\" width=\"" + std::to_string(w - 1) + "\" height=\"" + std::to_string(h - 1) +
               "\" fill=\"none\" stroke=\"" + colourText(frame.colour) +
               "\" stroke-width=\"1\"/>\n";
    }
    for (const auto &line : canvas.polylines()) {
        svg += "  <polyline fill=\"none\" stroke=\"" + colourText(line.colour) +
               "\" stroke-width=\"1\" points=\"";
        for (std::size_t i = 0; i < line.points.size(); ++i) {
            if (i > 0)
                svg += ' ';
            svg += number(line.points[i].x() + 0.5) + ',' + number(line.points[i].y() + 0.5);
        }
        svg += "\"/>\n";
    }
    // Single pixels as unit squares, one group per colour.
    std::map<TColor, std::string> pixelsByColour;
    for (const auto &pixel : canvas.pixels())
        pixelsByColour[pixel.colour] += "   <rect x=\"" + std::to_string(pixel.x) + "\" y=\"" +
                                        std::to_string(pixel.y) + "\" width=\"1\" height=\"1\"/>\n";
    for (const auto &[colour, rects] : pixelsByColour)
        svg += "  <g fill=\"" + colourText(colour) + "\">\n" + rects + "  </g>\n";
    svg += " </g>\n</svg>\n";
    return svg;
}
