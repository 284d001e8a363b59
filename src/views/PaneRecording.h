#pragma once

#include "platform/VectorCanvas.h"
#include "views/PaneExport.h"
#include "widgets/Canvas.h"

// A plot pane's drawing kept twice: on the pane's bitmap, which the window
// shows, and as vector shapes, so that the plot last drawn can still be
// saved as SVG once the run's arrays are gone. The reset and the plot step
// draw through canvas(); the reset's frame over the whole pane drops the
// shapes recorded before it, as it covers the bitmap.
class PaneRecording
{
  public:
    // The pane's canvas is made now if it does not exist yet.
    explicit PaneRecording(TImage &pane)
        : m_vectors(pane.Canvas().Width(), pane.Canvas().Height()), m_tee(pane.Canvas(), m_vectors)
    {
    }
    PaneRecording(const PaneRecording &) = delete;
    PaneRecording &operator=(const PaneRecording &) = delete;

    PlotCanvas &canvas() { return m_tee; }
    const VectorCanvas &vectors() const { return m_vectors; }

  private:
    VectorCanvas m_vectors;
    TeeCanvas m_tee;
};
