#include "batch/PaneOutput.h"

#include <string_view>
#include <utility>

#include "display/PaneFiles.h"

#include "platform/Exceptions.h"
#include "platform/TextFile.h"

namespace {
void writeFile(const std::string &path, std::string_view bytes)
{
    checkInOut(replaceFileContents(path, bytes));
}
} // namespace

PaneOutput::PaneOutput(int width, int height, std::string fileName)
    : m_fileName(std::move(fileName)), m_bitmap(width, height)
{
    if (isSvgName(m_fileName)) {
        m_vectors = std::make_unique<VectorCanvas>(width, height);
        m_target = std::make_unique<TeeCanvas>(m_bitmap, *m_vectors);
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
    writeFile(m_fileName, pngBytes(m_bitmap.bitmap()));
}

PlotCanvas &PaneOutput::canvas()
{
    if (m_target)
        return *m_target;
    return m_bitmap;
}
