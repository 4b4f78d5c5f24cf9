// The Cairo context a DC draws through, where the toolkit draws with Cairo
// (GTK 3): the plot's backdrop and render surface copy pixels through it.
#pragma once

class wxDC;
class wxGraphicsContext;
typedef struct _cairo cairo_t;

// The DC's context, or none where it has no Cairo context in a good state.
cairo_t* PlotCairoOf(wxDC& dc);
cairo_t* PlotCairoOf(wxGraphicsContext& context);
