// The map window's GNSS and dead-reckoning plots and its dead-reckoning
// switch. The plots and the step listener come with later work; until then
// the window calls these and each does nothing, so the map and its tracks
// work without them.
#include "wx/MapWindow.h"

void MapWindow::CreatePlots() {}
void MapWindow::InitializePDR() {}
void MapWindow::FitLayers() {}
void MapWindow::SetPlotsMinimized(bool) {}
void MapWindow::AddGPSPlotSample(uint32_t, const velmora::Sample&) {}
void MapWindow::AddPDRPlotStep(uint32_t, const velmora::pdr::PDRStep&) {}
void MapWindow::AutoFitPDRPlot() {}
void MapWindow::AddNodeLayers(int, uint32_t) {}
void MapWindow::RemoveNodeLayers() {}
void MapWindow::SaveAxisLocks() {}
void MapWindow::UpdateNodeVisibility() {}
void MapWindow::OnCheckAutoUpdatePlot(wxCommandEvent&) {}
void MapWindow::OnClearPlots(wxCommandEvent&) {}
void MapWindow::OnButtonGPSPlots(wxCommandEvent&) {}
void MapWindow::OnButtonPDRPlots(wxCommandEvent&) {}
void MapWindow::OnResetPDR(wxCommandEvent&) {}
void MapWindow::OnPDRSettings(wxCommandEvent&) {}
