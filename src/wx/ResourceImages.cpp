/*
 * Looks up a PNG by name in the resource archive or folder, decodes and scales it, and keeps the
 * bitmap in the shared BitmapCache. The bundle and image-list methods go through GetBitmap and so
 * share that cache; greyed variants are made anew on each call and not stored. After Forget,
 * images are read again.
 */
#include "wx/ResourceImages.h"

#include <wx/dcmemory.h>
#include <wx/filename.h>
#include <wx/filesys.h>
#include <wx/icon.h>
#include <wx/image.h>
#include <wx/imaglist.h>
#include <wx/log.h>
#include <wx/math.h>
#include <wx/mstream.h>

#include <map>
#include <memory>

#include "dll/DebugLog.h"
#include "wx/GuiHelpers.h"
#include "wx/GuiRegistries.h"

namespace {

// The archive wins over the folder. Both results end in a slash, so callers append a relative path
// such as 24/name.png.
wxString ResourceImageBase() {
  const wxString dir = GetResourceDirectory();
  if (wxFileName::FileExists(dir + "velmora.xrs")) return dir + "velmora.xrs#zip:/";
  return dir + "images/";
}

// Picks the first folder not narrower than the width: 20 gives 24, 28 gives 32. Anything above 32
// gives 48.
wxString ResourceImageSizeFolder(int width) {
  if (width <= 16) return "16";
  if (width <= 24) return "24";
  if (width <= 32) return "32";
  return "48";
}

}  // namespace

wxBitmap ResourceImages::GetBitmap(const wxString& name, wxSize size) {
  if (size.x == -1 || size.y == -1) size = wxDefaultSize;
  const int width = size.x;
  const int height = size.y;
  const wxString base = ResourceImageBase();
  wxFileSystem files;
  wxString path = base + name + ".png";
  std::unique_ptr<wxFSFile> file(files.OpenFile(path));
  if (!file) {
    if (size == wxDefaultSize) VM_LOG(-1, name.ToStdWstring() << L": invalid bitmap size!");
    // From here on the image is square, the height following the width: 24 x 20 yields 24 x 24.
    // The cache key still uses the height asked for.
    size.y = width;
    path = base + ResourceImageSizeFolder(width) + "/" + name + ".png";
    file.reset(files.OpenFile(path));
    if (!file) {
      path = base + "32/" + name + ".png";
      file.reset(files.OpenFile(path));
    }
  }
  const wxString key = wxString::Format("%s%d/%d", name, width, height);
  auto& cache = BitmapCache();
  if (const auto found = cache.find(key); found != cache.end()) return found->second;
  wxBitmap bitmap;
  if (file) {
    wxImage image;
    {
      // Archive members cannot seek, which finding the image type needs:
      // read the member into memory first.
      wxLogNull quiet;  // a broken image is reported below, once
      wxMemoryOutputStream bytes;
      bytes.Write(*file->GetStream());
      wxMemoryInputStream input(bytes);
      image.LoadFile(input, wxBITMAP_TYPE_ANY);
    }
    if (image.IsOk()) {
      if (image.GetSize() != size && size != wxDefaultSize)
        image.Rescale(size.x, size.y, wxIMAGE_QUALITY_HIGH);
      bitmap = wxBitmap(image);
    } else {
      VM_LOG(-1, L"Invalid image: " << path.ToStdWstring());
    }
  } else {
    VM_LOG(-1, L"Unable to open image: " << path.ToStdWstring());
  }
  // Failures are stored too: the same key then returns the invalid bitmap without another decoding
  // attempt or a second message from the branches above.
  cache.emplace(key, bitmap);
  return bitmap;
}

wxBitmap ResourceImages::Greyed(const wxBitmap& bitmap) {
  if (!bitmap.IsOk()) return bitmap;
  return wxBitmap(
      bitmap.ConvertToImage().ConvertToDisabled(255).ConvertToGreyscale(0.299, 0.587, 0.114));
}

// For 16 x 16 the sizes are 16, 20, 24, 28 and 32. Unreadable ones are left out because
// FromBitmaps needs valid bitmaps.
wxBitmapBundle ResourceImages::GetBitmapBundle(const wxString& name, wxSize size, bool disabled) {
  wxVector<wxBitmap> bitmaps;
  for (const double factor : {1.0, 1.25, 1.5, 1.75, 2.0}) {
    wxBitmap bitmap = GetBitmap(name, wxSize(wxRound(size.x * factor), wxRound(size.y * factor)));
    if (disabled) bitmap = Greyed(bitmap);
    if (bitmap.IsOk()) bitmaps.push_back(bitmap);
  }
  return wxBitmapBundle::FromBitmaps(bitmaps);
}

wxBitmap ResourceImages::CreateTransparentBitmap(wxSize size) {
  // No bitmap of no area: a mask made for it would belong to nothing and
  // never be freed.
  if (size.x <= 0 || size.y <= 0) return wxBitmap();
  wxBitmap bitmap(size);
  {
    // The block makes the DC release the bitmap before the mask is built from its pixels.
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
  }
  // White counts as transparent, and the bitmap was just cleared to white. The bitmap takes
  // ownership of the mask.
  bitmap.SetMask(new wxMask(bitmap, *wxWHITE));
  return bitmap;
}

void ResourceImages::ReplaceImageListBitmap(wxImageList* list, const wxString& name, wxSize size,
                                            int index, bool disabled) {
  if (!list) return;
  wxBitmap bitmap = GetBitmap(name, size);
  if (disabled) bitmap = Greyed(bitmap);
  if (!bitmap.IsOk()) return;
  wxIcon icon;
  icon.CopyFromBitmap(bitmap);
  list->Replace(index, icon);
}

void ResourceImages::Forget() { BitmapCache().clear(); }
