#include "batch/PaneOutput.h"

#include <utility>

#include "display/PaneFigure.h"
#include "display/PaneFiles.h"

#include "platform/Exceptions.h"
#include "platform/TextFile.h"
#include "platform/WriteError.h"

PaneOutput::PaneOutput(int width, int height, std::string fileName, bool bare)
    : m_fileName(std::move(fileName)), m_bare(bare)
{
    if (isSvgName(m_fileName))
        m_vectors.emplace(width, height);
    else
        m_bitmap.emplace(width, height);
}

PaneOutput::~PaneOutput() = default;

void PaneOutput::save(const PaneTexts &texts)
{
    if (m_fileName.empty())
        return;
    checkWrite(m_file.open(m_fileName), m_fileName);
    std::string bytes;
    if (m_vectors)
        bytes = m_bare ? barePaneSvg(*m_vectors) : paneSvg(*m_vectors, texts);
    else
        bytes = pngBytes(m_bare ? m_bitmap->bitmap() : paneFigureImage(m_bitmap->bitmap(), texts));
    checkWrite(m_file.write(bytes), m_fileName);
}

void PaneOutput::commit()
{
    if (!m_fileName.empty())
        checkWrite(m_file.commit(), m_fileName);
}

PlotCanvas &PaneOutput::canvas()
{
    if (m_vectors)
        return *m_vectors;
    return *m_bitmap;
}
