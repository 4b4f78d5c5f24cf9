// The tracker's OpenGL canvas: draws the orientation scene (OrientationScene)
// with fixed-function OpenGL at every paint, loading the node models behind
// a busy message the first time the Model view needs them. The tracker
// window creates it as a child of its panel when the display offers the
// attributes, hands it samples and settings, and refreshes it. The eye looks
// down on the scene from 20 degrees above its horizon, and the scene shrinks
// by its extent (OrientationScene::Extent), so that a circle, row or chain of
// nodes fits where one node does. Blocks and models are lit by one light
// beside the viewer, with a faint glow of their own so that dark node colours
// keep their shading; a left drag turns the whole view, a double click turns
// it back.
//
// GUI thread only.
#pragma once

#include <wx/glcanvas.h>
#include <wx/image.h>

#include <memory>
#include <string>
#include <vector>

#include "wx/OrientationScene.h"

class BasicGLPane : public wxGLCanvas {
public:
  BasicGLPane(wxWindow* parent, const wxGLAttributes& attributes);
  ~BasicGLPane() override;

  static wxString GetViewName(int viewType);
  void SetViewType(int viewType) { scene_.SetViewType(viewType); }
  void SetSelectedNode(int key) { scene_.SetSelectedNode(key); }
  void UpdateOrientation(int key, const velmora::Sample& sample) {
    scene_.UpdateOrientation(key, sample);
  }
  void SetNodeInfo(int key, const velmora::DeviceInfo& info, const wxColour& colour);
  void ClearNodes() { scene_.ClearNodes(); }
  void SetNodeOrder(const std::vector<unsigned>& keys, const std::vector<bool>& hidden) {
    scene_.SetNodeOrder(keys, hidden);
  }
  void GetNodeOrder(std::vector<unsigned>& keys, std::vector<bool>& hidden,
                    std::vector<std::string>& labels) {
    scene_.GetNodeOrder(keys, hidden, labels);
  }
  void ResetOrientation(const wxString& port) const {
    scene_.ResetOrientation(port.ToStdWstring());
  }
  void SetZoom(double distance);
  // The background text as the toolkit parses colours (black when it does
  // not parse); a negative scale factor counts as 0.
  void ApplySettings(bool showNodeNumbers, bool wireframe, bool showAxes, const wxString& model,
                     const wxString& background, int scaleFactor);

  const OrientationScene& Scene() const { return scene_; }
  // Paints done since construction.
  int PaintCount() const { return paints_; }
  // With capturing on, each paint keeps a copy of what it drew (read before
  // the buffers swap) for screenshots and checks; off by default.
  void CaptureFrames(bool capture) { capture_ = capture; }
  const wxImage& LastFrame() const { return lastFrame_; }

private:
  void Render(wxPaintEvent& event);
  void OnSize(wxSizeEvent& event);
  void OnMouse(wxMouseEvent& event);
  void InitGL();
  void DrawAxes();
  void CaptureFrame();

  std::shared_ptr<wxGLContext> context_;
  OrientationScene scene_;
  int paints_ = 0;
  bool dragging_ = false;
  wxPoint dragFrom_;
  bool capture_ = false;
  wxImage lastFrame_;
};
