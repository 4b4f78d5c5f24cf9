#include "wx/controls/GlPane.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <wx/busyinfo.h>
#include <wx/dcclient.h>
#include <wx/utils.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "wx/ResourceImages.h"
#include "wx/controls/GlSceneCanvas.h"

BasicGLPane::BasicGLPane(wxWindow* parent, const wxGLAttributes& attributes)
    : wxGLCanvas(parent, attributes, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "GLCanvas") {
  Bind(wxEVT_PAINT, &BasicGLPane::Render, this);
  Bind(wxEVT_SIZE, &BasicGLPane::OnSize, this);
  Bind(wxEVT_LEFT_DOWN, &BasicGLPane::OnMouse, this);
  Bind(wxEVT_LEFT_UP, &BasicGLPane::OnMouse, this);
  Bind(wxEVT_MOTION, &BasicGLPane::OnMouse, this);
  Bind(wxEVT_LEFT_DCLICK, &BasicGLPane::OnMouse, this);
  Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { dragging_ = false; });
  context_ = std::make_shared<wxGLContext>(this);
  scene_.SetViewType(OrientationScene::ModelView);
}

BasicGLPane::~BasicGLPane() {
  Unbind(wxEVT_PAINT, &BasicGLPane::Render, this);
  Unbind(wxEVT_SIZE, &BasicGLPane::OnSize, this);
}

wxString BasicGLPane::GetViewName(int viewType) { return OrientationScene::GetViewName(viewType); }

void BasicGLPane::SetNodeInfo(int key, const velmora::DeviceInfo& info, const wxColour& colour) {
  scene_.SetNodeInfo(key, info, {colour.Red(), colour.Green(), colour.Blue(), colour.Alpha()});
}

void BasicGLPane::SetZoom(double distance) {
  scene_.SetZoom(distance);
  Refresh(true);
}

void BasicGLPane::ApplySettings(bool showNodeNumbers, bool wireframe, bool showAxes,
                                const wxString& model, const wxString& background,
                                int scaleFactor) {
  wxColour colour;
  if (!colour.Set(background)) colour = wxColour(0, 0, 0);
  scene_.ApplySettings(showNodeNumbers, wireframe, showAxes, model.ToStdWstring(),
                       {colour.Red(), colour.Green(), colour.Blue(), 255}, scaleFactor);
  Refresh(true);
}

void BasicGLPane::Render(wxPaintEvent&) {
  // The toolkit expects a paint context in a paint handler; nothing is drawn
  // through it.
  wxPaintDC dc(this);
  if (!context_->SetCurrent(*this)) return;
  if (scene_.NeedsModels()) {
    wxBusyCursor cursor;
    wxBusyInfo busy("Please wait, loading models...", this);
    scene_.LoadModels(GetResourceDirectory().ToStdWstring());
  }
  if (scene_.NeedsGlInit()) {
    InitGL();
    scene_.SetGlInitialised(true);
  }
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glLoadIdentity();
  // The light stands with the viewer, above and to the left, so the sides of
  // a node turned towards it are brighter than those turned away.
  const GLfloat lightFrom[] = {-0.5f, 0.8f, 1.0f, 0.0f};
  glLightfv(GL_LIGHT0, GL_POSITION, lightFrom);
  // The eye stands a little above the scene's horizon, looking down at the
  // origin: a node lying flat shows its top, not only a thin edge.
  constexpr double kElevation = 20 * std::numbers::pi / 180;
  const double distance = scene_.CameraDistance();
  gluLookAt(0, distance * std::sin(kElevation), distance * std::cos(kElevation), 0, 0, 0, 0, 1, 0);
  GlSceneCanvas canvas;
  glPushMatrix();
  const double fit = 1 / scene_.Extent();
  glScaled(fit, fit, fit);
  scene_.DrawScene(canvas);
  glPopMatrix();
  if (scene_.ShowAxes()) DrawAxes();
  glFlush();
  if (capture_) CaptureFrame();
  SwapBuffers();
  ++paints_;
}

void BasicGLPane::CaptureFrame() {
  const wxSize size = GetClientSize();
  if (size.x <= 0 || size.y <= 0) return;
  std::vector<unsigned char> pixels(static_cast<size_t>(size.x) * size.y * 3);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, size.x, size.y, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
  lastFrame_.Create(size.x, size.y, false);
  // OpenGL rows run bottom up.
  for (int y = 0; y < size.y; ++y)
    std::copy_n(&pixels[static_cast<size_t>(size.y - 1 - y) * size.x * 3], size.x * 3,
                lastFrame_.GetData() + static_cast<size_t>(y) * size.x * 3);
}

void BasicGLPane::OnSize(wxSizeEvent& event) {
  scene_.SetGlInitialised(false);
  Refresh(true);
  event.Skip();
}

void BasicGLPane::InitGL() {
  const wxSize size = GetClientSize();
  glMatrixMode(GL_PROJECTION);
  glViewport(0, 0, size.x, size.y);
  glLoadIdentity();
  // A client height of 0 gives an infinite aspect: nothing meaningful is
  // drawn, and nothing else fails.
  gluPerspective(45, static_cast<double>(size.x) / size.y, 1, 50);
  glMatrixMode(GL_MODELVIEW);

  glShadeModel(GL_SMOOTH);
  const auto& background = scene_.Background();
  glClearColor(background[0] / 255.0f, background[1] / 255.0f, background[2] / 255.0f, 1);
  glClearDepth(1);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
  glHint(GL_POINT_SMOOTH_HINT, GL_NICEST);
  glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
  glHint(GL_POLYGON_SMOOTH_HINT, GL_NICEST);
  glEnable(GL_POLYGON_SMOOTH);
  glEnable(GL_POINT_SMOOTH);
  glEnable(GL_BLEND);
  glPolygonMode(GL_FRONT_AND_BACK, scene_.Wireframe() ? GL_LINE : GL_FILL);

  const GLfloat ambient[] = {0.3f, 0.3f, 0.3f, 1};
  const GLfloat diffuse[] = {0.8f, 0.8f, 0.8f, 1};
  const GLfloat specular[] = {0.7f, 0.7f, 0.3f, 1};
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
  glLightfv(GL_LIGHT0, GL_SPECULAR, specular);
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
  // Blocks are lit as models are (their faces carry normals): an unlit block
  // shows each side in one flat colour, whichever way it turns.
  glEnable(GL_NORMALIZE);
  // A faint glow of their own and a sheen keep the shading of dark node
  // colours visible: lit by the light alone, a dark red model reads as a
  // black blob on the light background.
  const GLfloat glow[] = {0.15f, 0.15f, 0.15f, 1};
  const GLfloat sheen[] = {0.5f, 0.5f, 0.5f, 1};
  glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, glow);
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, sheen);
  glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 24);
  glEnable(GL_COLOR_MATERIAL);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
}

void BasicGLPane::OnMouse(wxMouseEvent& event) {
  // A drag turns the whole view; a double click turns it back.
  constexpr double kDegreesPerPixel = 0.5;
  if (event.LeftDClick()) {
    scene_.ResetView();
    Refresh(false);
  } else if (event.LeftDown()) {
    dragging_ = true;
    dragFrom_ = event.GetPosition();
    if (!HasCapture()) CaptureMouse();
  } else if (event.LeftUp()) {
    dragging_ = false;
    if (HasCapture()) ReleaseMouse();
  } else if (event.Dragging() && dragging_) {
    const wxPoint to = event.GetPosition();
    scene_.TurnView((to.x - dragFrom_.x) * kDegreesPerPixel,
                    (to.y - dragFrom_.y) * kDegreesPerPixel);
    dragFrom_ = to;
    Refresh(false);
  }
  event.Skip();
}

void BasicGLPane::DrawAxes() {
  glPushMatrix();
  const bool lit = glIsEnabled(GL_LIGHTING);
  if (lit) glDisable(GL_LIGHTING);
  GLdouble modelView[16], projection[16];
  GLint viewport[4];
  glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
  glGetDoublev(GL_PROJECTION_MATRIX, projection);
  glGetIntegerv(GL_VIEWPORT, viewport);
  GLdouble ox = 0, oy = 0, oz = 0;
  if (gluUnProject(0, 0, 0, modelView, projection, viewport, &ox, &oy, &oz) != GL_TRUE)
    ox = oy = oz = 0;
  glLineWidth(3);
  const double dpiScale = GetDPI().y / 96.0;
  glTranslated(ox, oy, oz - 0.1 * dpiScale);
  glBegin(GL_LINES);
  glColor3f(1, 0, 0);
  glVertex3f(0, 0, 0);
  glVertex3f(0.05f, 0, 0);
  glColor3f(0, 1, 0);
  glVertex3f(0, 0, 0);
  glVertex3f(0, 0.05f, 0);
  glColor3f(0, 0, 1);
  glVertex3f(0, 0, 0);
  glVertex3f(0, 0, 0.05f);
  glEnd();
  glColor3f(0, 0, 0);
  const double textScale = dpiScale / GetClientSize().y * 0.1;
  GlSceneCanvas canvas;
  const struct {
    const char* text;
    double x, y, z;
  } letters[] = {{"x", 0.055, -0.005, 0}, {"y", -0.005, 0.055, 0}, {"z", 0, 0, 0.065}};
  for (const auto& letter : letters) {
    glPushMatrix();
    glTranslated(letter.x, letter.y, letter.z);
    canvas.Text(letter.text, textScale);
    glPopMatrix();
  }
  glLineWidth(1);
  if (lit) glEnable(GL_LIGHTING);
  glPopMatrix();
}
