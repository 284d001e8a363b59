#include "batch/PaneOutput.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <algorithm>
#include <cctype>
#include <string_view>
#include <utility>

#include "platform/Exceptions.h"
#include "platform/TextFile.h"

namespace {
bool isSvgName(const std::string &name)
{
    constexpr std::string_view ending = ".svg";
    return name.size() >= ending.size() &&
           std::equal(ending.begin(), ending.end(), name.end() - ending.size(), [](char a, char b) {
               return a == std::tolower(static_cast<unsigned char>(b));
           });
}

void writeFile(const std::string &path, std::string_view bytes)
{
    checkInOut(replaceFileContents(path, bytes));
}
} // namespace

// Every call drawn on both canvases, from the same pen and position, so the
// vectors hold exactly what the bitmap receives.
class PaneOutput::BothCanvases final : public PlotCanvas
{
  public:
    BothCanvases(PlotCanvas &first, PlotCanvas &second) : m_first(first), m_second(second) {}

    int Width() const override { return m_first.Width(); }
    int Height() const override { return m_first.Height(); }
    void LineTo(int x, int y) override
    {
        for (PlotCanvas *canvas : {&m_first, &m_second}) {
            canvas->setPenColor(m_pen);
            canvas->MoveTo(m_x, m_y);
            canvas->LineTo(x, y);
        }
        m_x = x;
        m_y = y;
    }
    void setPixel(int x, int y, TColor colour) override
    {
        m_first.setPixel(x, y, colour);
        m_second.setPixel(x, y, colour);
    }
    void Rectangle(int x1, int y1, int x2, int y2) override
    {
        for (PlotCanvas *canvas : {&m_first, &m_second}) {
            canvas->setPenColor(m_pen);
            canvas->Rectangle(x1, y1, x2, y2);
        }
    }

  private:
    PlotCanvas &m_first;
    PlotCanvas &m_second;
};

PaneOutput::PaneOutput(int width, int height, std::string fileName)
    : m_fileName(std::move(fileName)), m_bitmap(width, height)
{
    if (isSvgName(m_fileName)) {
        m_vectors = std::make_unique<VectorCanvas>(width, height);
        m_target = std::make_unique<BothCanvases>(m_bitmap, *m_vectors);
    }
}

PaneOutput::~PaneOutput() = default;

void PaneOutput::save(const PaneTexts &texts) const
{
    if (m_fileName.empty())
        return;
    if (m_vectors) {
        writeFile(m_fileName, paneSvg(*m_vectors, texts));
        return;
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!m_bitmap.bitmap().save(&buffer, "PNG"))
        throw EOutOfMemory();
    writeFile(m_fileName, std::string_view(bytes.constData(), std::size_t(bytes.size())));
}

PlotCanvas &PaneOutput::canvas()
{
    if (m_target)
        return *m_target;
    return m_bitmap;
}
