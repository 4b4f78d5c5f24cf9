// The layers a plot window draws: the layer base, info boxes and the legend,
// and the base of data series with its drawing pass.
#pragma once

#include "wx/plot/PlotColumnReducer.h"

#include <wx/brush.h>
#include <wx/gdicmn.h>
#include <wx/object.h>
#include <wx/pen.h>
#include <wx/string.h>

#include <cstddef>
#include <vector>

class wxDC;
class wxGraphicsContext;
class wxGraphicsPath;
class mpWindow;

// What a layer is; the window keeps its layers ordered by kind.
enum mpLayerKind {
  mpLAYER_UNDEF = 0,
  mpLAYER_XSCALE = 1,
  mpLAYER_YSCALE = 2,
  mpLAYER_PLOT = 3,
  mpLAYER_INFO = 4,
};

class mpLayer : public wxObject {
public:
  mpLayer();
  ~mpLayer() override;

  virtual bool IsInfo() { return false; }
  virtual void Plot(wxDC& dc, mpWindow& w) = 0;

  const wxString& GetName() const { return name_; }
  void SetName(const wxString& name) { name_ = name; }
  const wxPen& GetPen() const { return pen_; }
  void SetPen(const wxPen& pen) { pen_ = pen; }
  const wxBrush& GetBrush() const { return brush_; }
  void SetBrush(const wxBrush& brush) { brush_ = brush; }
  int GetLayerType() const { return kind_; }
  bool IsVisible() const { return visible_; }
  void SetVisible(bool visible) { visible_ = visible; }

protected:
  wxPen pen_;
  wxBrush brush_;
  wxString name_;
  int kind_ = mpLAYER_UNDEF;
  bool visible_ = true;
};

// A box the user can drag over the plot.
class mpInfoLayer : public mpLayer {
public:
  explicit mpInfoLayer(wxRect rect = wxRect(20, 20, 40, 40));

  bool IsInfo() override { return true; }
  void Plot(wxDC& dc, mpWindow& w) override;
  virtual bool Inside(const wxPoint& point);
  virtual void SetPosition(const wxPoint& point);
  wxPoint GetPosition() const { return rect_.GetTopLeft(); }
  const wxRect& GetRectangle() const { return rect_; }

protected:
  // Keeps the box's corner inside the window.
  void ClampPosition(const mpWindow& w);

  wxRect rect_;
};

// The box that lists the window's named data series with their pens.
class mpInfoLegend : public mpInfoLayer {
public:
  using mpInfoLayer::mpInfoLayer;

  void Plot(wxDC& dc, mpWindow& w) override;
  // The named data series in the order the legend lists them: the newest
  // first.
  static std::vector<mpLayer*> ListedLayers(mpWindow& w);
};

// A data series: points read through Rewind and GetNextXY, drawn reduced to
// at most four vertices per pixel column.
class mpFXY : public mpLayer {
public:
  explicit mpFXY(const wxString& name = wxEmptyString);

  void Plot(wxDC& dc, mpWindow& w) override;
  // Sets the read position to the last point left of x.
  virtual void Rewind(double x) = 0;
  virtual bool GetNextXY(double& x, double& y, std::size_t count, bool advance) = 0;
  virtual std::size_t GetSize() = 0;
  virtual double GetMinYRange() { return 0.1; }
  virtual bool GetBounds(double& xmin, double& xmax, double& ymin, double& ymax);
  virtual void Lock() = 0;
  virtual void Unlock() = 0;
  // One drawing pass's reduction of the points to pixel columns, under the
  // data lock: rewinds to the column left of the plot area and walks the
  // points through Rewind and GetNextXY. Returns the walked y range, valid
  // when there was a point.
  virtual PlotVisibleRange Reduce(const PlotColumnFrame& frame, PlotVisibleRange previous,
                                  std::vector<PlotVertex>& vertices);

  // The y range the last drawing pass saw, and whether it holds values.
  bool GetVisibleYBounds(double& min, double& max) const;
  bool HasVisiblePoints() const { return hasVisiblePoints_; }

private:
  void DrawVertices(wxDC& dc);
  void DrawStrokes(wxGraphicsContext& context);
  void FillBoxes(wxGraphicsContext& context, const wxGraphicsPath& boxes);

  bool hasVisiblePoints_ = false;
  PlotVisibleRange visibleRange_;
  std::vector<PlotVertex> vertices_;  // kept between passes to reuse its storage
  std::vector<wxPoint> points_;
  std::vector<PlotStroke> strokes_;
};
