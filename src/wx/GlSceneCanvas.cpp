/*
 * Draws a scene's primitives with fixed-function OpenGL: coloured boxes, triangle models and
 * stroke-font text. The matrix and colour methods pass straight to the current GL context, so a
 * context must be current, and their effect lasts for the drawing calls that follow. Block sets
 * its own colours and normals, while Model and Text take the colour in force. Text also changes
 * the matrix, so callers that need the old position must bracket it with PushMatrix and PopMatrix.
 */
#include "wx/GlSceneCanvas.h"

#include <GL/gl.h>

#include <cmath>

#include "wx/Model_OBJ.h"
#include "wx/StrokeFont.h"

namespace {

// One side of a box: four positions in the corner array, in drawing order, and a fixed colour that
// is ignored when nodeColour is set.
struct GlBlockFace {
  int corners[4];
  float r, g, b;
  bool nodeColour;
};

// x0 side blue, top red, x1 side green, bottom yellow, the z sides in the
// node's colour.
constexpr GlBlockFace kGlBlockFaces[6] = {
    {{0, 1, 2, 3}, 0, 0, 1, false}, {{3, 2, 6, 7}, 1, 0, 0, false}, {{7, 6, 5, 4}, 0, 1, 0, false},
    {{4, 5, 1, 0}, 1, 1, 0, false}, {{5, 6, 2, 1}, 0, 0, 0, true},  {{7, 4, 0, 3}, 0, 0, 0, true},
};

}  // namespace

void GlSceneCanvas::PushMatrix() { glPushMatrix(); }
void GlSceneCanvas::PopMatrix() { glPopMatrix(); }
void GlSceneCanvas::Translate(double x, double y, double z) { glTranslated(x, y, z); }
void GlSceneCanvas::Rotate(double degrees, double x, double y, double z) {
  glRotated(degrees, x, y, z);
}
void GlSceneCanvas::Colour(const Rgb& colour) { glColor3f(colour[0], colour[1], colour[2]); }

void GlSceneCanvas::Block(const Corners& corners, const Rgb& sides) {
  glBegin(GL_QUADS);
  for (const GlBlockFace& face : kGlBlockFaces) {
    if (face.nodeColour)
      glColor3f(sides[0], sides[1], sides[2]);
    else
      glColor3f(face.r, face.g, face.b);
    // The face's normal, so the light shades each side by how it faces it:
    // the corners run one way round every face; the cross product of two
    // edges points outwards.
    const auto& a = corners[static_cast<size_t>(face.corners[0])];
    const auto& b = corners[static_cast<size_t>(face.corners[1])];
    const auto& c = corners[static_cast<size_t>(face.corners[2])];
    const float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const float v[3] = {c[0] - b[0], c[1] - b[1], c[2] - b[2]};
    // Cross product of two successive edges: u = (1,0,0) and v = (0,1,0) give (0,0,1). Reversing
    // the corner order would flip the sign and light the face from the wrong side.
    float n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // A face collapsed to a line or point has a zero normal, which is left as it is to avoid
    // dividing by zero.
    if (length > 0)
      for (float& x : n) x /= length;
    glNormal3fv(n);
    for (int corner : face.corners) glVertex3fv(corners[static_cast<size_t>(corner)].data());
  }
  glEnd();
}

// Draws the model from client-side arrays that GL reads during the draw call, so the vectors only
// need to stay unchanged until it returns. Normals are read by the same position as vertices, so
// when present there must be one per vertex.
void GlSceneCanvas::Model(const Model_OBJ& model) {
  const auto& vertices = model.Vertices();
  const auto& normals = model.Normals();
  if (!vertices.empty()) {
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, vertices.data());
  }
  if (!normals.empty()) {
    glEnableClientState(GL_NORMAL_ARRAY);
    glNormalPointer(GL_FLOAT, 0, normals.data());
  }
  // Three floats make a vertex and three vertices a triangle: 18 floats are 6 vertices, or two
  // triangles.
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices.size() / 3));
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
}

void GlSceneCanvas::Text(const std::string& text, double scale) {
  glScaled(scale, scale, scale);
  const bool lit = glIsEnabled(GL_LIGHTING);
  // Strokes carry no normals, so lighting would shade them by whatever normal was set last. It is
  // switched back on at the end only if it was on before.
  if (lit) glDisable(GL_LIGHTING);
  glLineWidth(2);
  for (unsigned char code : text) {
    const StrokeGlyph* glyph = StrokeFontGlyph(code);
    if (!glyph) continue;
    for (const auto& strip : glyph->strips) {
      glBegin(GL_LINE_STRIP);
      for (const auto& p : strip) glVertex2f(p[0], p[1]);
      glEnd();
      // The points are drawn again as dots, which cover the joints between segments. A strip of a
      // single point shows only through this pass, as a line strip needs two.
      glBegin(GL_POINTS);
      for (const auto& p : strip) glVertex2f(p[0], p[1]);
      glEnd();
    }
    // Moves the origin past the glyph, so the next one starts where this one ends. Characters
    // without a glyph take no room.
    glTranslatef(glyph->width, 0, 0);
  }
  glLineWidth(1);
  if (lit) glEnable(GL_LIGHTING);
}
