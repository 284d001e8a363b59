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
    : m_fileName(std::move(fileName))
{
    if (isSvgName(m_fileName))
        m_vectors.emplace(width, height);
    else
        m_bitmap.emplace(width, height);
}

PaneOutput::~PaneOutput() = default;

void PaneOutput::save(const PaneTexts &texts) const
{
    if (m_fileName.empty())
        return;
    if (m_vectors)
        writeFile(m_fileName, paneSvg(*m_vectors, texts));
    else
        writeFile(m_fileName, pngBytes(m_bitmap->bitmap()));
}

PlotCanvas &PaneOutput::canvas()
{
    if (m_vectors)
        return *m_vectors;
    return *m_bitmap;
}
