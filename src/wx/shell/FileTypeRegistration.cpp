/*
 * Builds the wanted MIME package and desktop entries as text, compares them with what is on disk
 * and writes only the differences. The results of those writes decide which database tools run, so
 * an unchanged setup starts no process. The same table row supplies the MIME type to both the
 * package and the desktop entry, which is what links a file pattern to the program.
 */
#include "wx/shell/FileTypeRegistration.h"

#include <wx/ffile.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/textfile.h>
#include <wx/utils.h>

#include <array>

namespace {

struct FileTypeRow {
  const char* extension;
  const char* argument;
  const char* description;
  const char* shortName;
  const char* mimeType;
};

constexpr std::array<FileTypeRow, 2> kFileTypeRows{{
    {"vmlog", "--file", "Velmora Log File", "Velmora_vmlog_file", "application/x-velmora-vmlog"},
    {"fwu", "--fwu", "Velmora Firmware Update File", "Velmora_fwu_file",
     "application/x-velmora-fwu"},
}};

// A missing or unreadable file gives an empty text, which callers treat as different from the
// wanted content.
wxString FileTypeReadAll(const wxString& path) {
  wxString text;
  wxFFile file;
  if (!wxFileName::FileExists(path)) return text;
  wxLogNull quiet;
  if (file.Open(path, "rb")) file.ReadAll(&text, wxConvUTF8);
  return text;
}

// False means either already equal or not written, so a failed write does not trigger a database
// refresh either.
bool FileTypeWriteIfDifferent(const wxString& path, const wxString& text) {
  if (FileTypeReadAll(path) == text) return false;
  // The folders may not exist yet in a fresh data home, and opening the file does not create them.
  wxFileName::Mkdir(wxFileName(path).GetPath(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
  wxFFile file(path, "wb");
  return file.IsOpened() && file.Write(text, wxConvUTF8) && file.Close();
}

wxString FileTypeExecOf(const wxString& desktopEntry) {
  // The '\0' turns off wxSplit's escape character; with the default backslash, a line ending in
  // one would be joined to the next.
  for (const wxString& line : wxSplit(desktopEntry, '\n', '\0')) {
    if (line.StartsWith("Exec=")) return line.Mid(5);
  }
  return wxString();
}

// The row texts go into the XML unescaped, so they must stay free of '&' and '<'.
wxString FileTypeMimePackage() {
  wxString xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
  for (const auto& row : kFileTypeRows) {
    xml += wxString::Format(
        "  <mime-type type=\"%s\">\n    <comment>%s</comment>\n    <glob pattern=\"*.%s\"/>\n"
        "  </mime-type>\n",
        row.mimeType, row.description, row.extension);
  }
  return xml + "</mime-info>\n";
}

// `exec` is inserted as it is and must already be escaped; RegisterFileTypesXdg later compares the
// stored line with the same string.
wxString FileTypeDesktopEntry(const FileTypeRow& row, const wxString& exec) {
  return wxString::Format(
      "[Desktop Entry]\nType=Application\nName=%s\nComment=%s\nExec=%s\nMimeType=%s;\n"
      "NoDisplay=true\nTerminal=false\n",
      row.description, row.shortName, exec, row.mimeType);
}

}  // namespace

wxString XdgDataHome() {
  wxString home;
  if (wxGetEnv("XDG_DATA_HOME", &home) && !home.empty()) return home;
  wxGetEnv("HOME", &home);
  return home + "/.local/share";
}

wxString DesktopExecLine(const wxString& program, const wxString& argument) {
  // Inside the quotes '"', '`', '$' and '\' take a backslash; then the value
  // escapes its backslashes once more, and '%' is doubled so that it is not
  // read as a field code.
  wxString quoted;
  for (const wxUniChar c : program) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  // Must follow the quoting loop, since it also doubles the backslashes added there: '$' ends as
  // two backslashes and '$', and a single backslash ends as four.
  quoted.Replace("\\", "\\\\");
  quoted.Replace("%", "%%");
  return "\"" + quoted + "\" " + argument + " %f";
}

bool RegisterFileTypesXdg(const wxString& dataHome, const wxString& program,
                          const CommandRunner& run) {
  bool mimeChanged = FileTypeWriteIfDifferent(dataHome + "/mime/packages/velmorastudio.xml",
                                              FileTypeMimePackage());
  bool desktopChanged = false;
  for (const auto& row : kFileTypeRows) {
    const wxString path =
        dataHome + "/applications/velmorastudio-" + wxString(row.extension) + ".desktop";
    const wxString exec = DesktopExecLine(program, row.argument);
    // Only the Exec line is compared, so edits to other lines of an entry survive until the
    // program path or argument changes.
    if (FileTypeExecOf(FileTypeReadAll(path)) == exec) continue;
    desktopChanged |= FileTypeWriteIfDifferent(path, FileTypeDesktopEntry(row, exec));
  }
  if (mimeChanged) run({"update-mime-database", dataHome + "/mime"});
  if (desktopChanged) run({"update-desktop-database", dataHome + "/applications"});
  return mimeChanged || desktopChanged;
}

void RunCommandQuietly(const std::vector<wxString>& argv) {
  wxPathList path;
  path.AddEnvList("PATH");
  if (argv.empty() || path.FindAbsoluteValidPath(argv.front()).empty()) return;
  // The pointers borrow the strings of `argv`, which outlives the synchronous call; wxExecute
  // needs the closing null to find the end.
  std::vector<const wchar_t*> pointers;
  for (const auto& arg : argv) pointers.push_back(arg.wc_str());
  pointers.push_back(nullptr);
  wxLogNull quiet;
  wxExecute(pointers.data(), wxEXEC_SYNC | wxEXEC_NOEVENTS);
}
