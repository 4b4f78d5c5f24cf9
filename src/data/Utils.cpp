#include "data/Utils.h"

#include <algorithm>
#include <atomic>
#include <boost/archive/iterators/base64_from_binary.hpp>
#include <boost/archive/iterators/binary_from_base64.hpp>
#include <boost/archive/iterators/transform_width.hpp>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iomanip>
#include <locale>
#include <sstream>

#include <pthread.h>
#include <unistd.h>

#include "dll/DebugLog.h"

namespace velmora::utils {
namespace {

bool isClassicSpace(uint32_t c) { return c == 0x20 || (c >= 0x09 && c <= 0x0D); }

// Strict UTF-8 decoding; false on any malformed sequence.
bool decodeUtf8(const std::string& s, std::wstring& out) {
  out.clear();
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    uint32_t cp = 0;
    size_t extra = 0;
    if (b0 < 0x80) {
      cp = b0;
    } else if (b0 >= 0xC0 && b0 < 0xE0) {
      cp = b0 & 0x1F;
      extra = 1;
    } else if (b0 >= 0xE0 && b0 < 0xF0) {
      cp = b0 & 0x0F;
      extra = 2;
    } else if (b0 >= 0xF0 && b0 < 0xF8) {
      cp = b0 & 0x07;
      extra = 3;
    } else {
      return false;  // a continuation byte where a character begins, or a 5/6-byte lead
    }
    if (i + extra >= s.size() && extra > 0) {
      return false;  // the lead byte is not followed by enough continuation bytes
    }
    for (size_t k = 1; k <= extra; ++k) {
      const auto b = static_cast<unsigned char>(s[i + k]);
      if ((b & 0xC0) != 0x80) {
        return false;
      }
      cp = (cp << 6) | (b & 0x3F);
    }
    // An overlong form (a character in more bytes than it needs, such as
    // 0xC0 0x80 for NUL or 0xC0 0xAF for '/') is malformed: read as UTF-8 it
    // would smuggle a character past a check on the bytes.
    static constexpr uint32_t kShortestAt[] = {0, 0x80, 0x800, 0x10000};
    if (cp > 0x10FFFF || cp < kShortestAt[extra]) {
      return false;
    }
    out.push_back(static_cast<wchar_t>(cp));
    i += extra + 1;
  }
  return true;
}

void appendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x200000) {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x4000000) {
    out.push_back(static_cast<char>(0xF8 | (cp >> 24)));
    for (int shift = 18; shift >= 0; shift -= 6) {
      out.push_back(static_cast<char>(0x80 | ((cp >> shift) & 0x3F)));
    }
  } else if (cp < 0x80000000u) {
    out.push_back(static_cast<char>(0xFC | (cp >> 30)));
    for (int shift = 24; shift >= 0; shift -= 6) {
      out.push_back(static_cast<char>(0x80 | ((cp >> shift) & 0x3F)));
    }
  } else {
    appendUtf8(out, 0xFFFD);  // not representable in any UTF-8 form
  }
}

template <class S>
void trimImpl(S& s) {
  size_t b = 0;
  while (b < s.size() && isClassicSpace(static_cast<uint32_t>(s[b]) & 0xFFFFFFFFu)) {
    ++b;
  }
  size_t e = s.size();
  while (e > b && isClassicSpace(static_cast<uint32_t>(s[e - 1]) & 0xFFFFFFFFu)) {
    --e;
  }
  s = s.substr(b, e - b);
}

std::atomic<bool> g_useInterrupts{true};

}  // namespace

std::wstring str2wstr(const std::string& s) {
  std::wstring out;
  if (decodeUtf8(s, out)) {
    return out;
  }
  // Byte-wise fallback: each byte sign-extended to a 16-bit unit.
  out.clear();
  out.reserve(s.size());
  for (char c : s) {
    out.push_back(static_cast<wchar_t>(
        static_cast<uint16_t>(static_cast<int16_t>(static_cast<signed char>(c)))));
  }
  return out;
}

std::wstring bytes2wstr(const std::string& s) {
  std::wstring out;
  if (decodeUtf8(s, out)) {
    return out;
  }
  out.clear();
  out.reserve(s.size());
  for (char c : s) {
    out.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
  }
  return out;
}

std::string wstr2str(const std::wstring& s) {
  std::string out;
  out.reserve(s.size());
  for (wchar_t c : s) {
    appendUtf8(out, static_cast<uint32_t>(c));
  }
  return out;
}

void trim(std::string& s) {
  size_t b = 0;
  while (b < s.size() && isClassicSpace(static_cast<unsigned char>(s[b]))) {
    ++b;
  }
  size_t e = s.size();
  while (e > b && isClassicSpace(static_cast<unsigned char>(s[e - 1]))) {
    --e;
  }
  s = s.substr(b, e - b);
}

void trim(std::wstring& s) { trimImpl(s); }

bool hasPrefix(const std::string& text, const std::string& prefix) {
  return prefix.size() <= text.size() && text.compare(0, prefix.size(), prefix) == 0;
}
bool hasPrefix(const std::wstring& text, const std::wstring& prefix) {
  return prefix.size() <= text.size() && text.compare(0, prefix.size(), prefix) == 0;
}
bool hasSuffix(const std::string& text, const std::string& suffix) {
  return suffix.size() <= text.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}
bool hasSuffix(const std::wstring& text, const std::wstring& suffix) {
  return suffix.size() <= text.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

void toLower(std::wstring& s) {
  const auto& facet = std::use_facet<std::ctype<wchar_t>>(std::locale());
  facet.tolower(s.data(), s.data() + s.size());
}

void toUpper(std::wstring& s) {
  const auto& facet = std::use_facet<std::ctype<wchar_t>>(std::locale());
  facet.toupper(s.data(), s.data() + s.size());
}

void replaceAll(std::wstring& s, const std::wstring& search, const std::wstring& replacement) {
  if (search.empty()) {
    return;
  }
  std::wstring result;
  size_t pos = 0;
  for (;;) {
    const size_t found = s.find(search, pos);
    if (found == std::wstring::npos) {
      break;
    }
    result.append(s, pos, found - pos);
    result += replacement;
    pos = found + search.size();
  }
  result.append(s, pos, std::wstring::npos);
  s = std::move(result);
}

std::wstring sampleRateToString(uint32_t numerator, uint32_t denominator) {
  const double x = denominator == 0 ? 0.0 : static_cast<double>(numerator) / denominator;
  // The largest quotient (2^32 - 1) needs 13 characters with two decimals;
  // the buffer is sized for it so no quotient is ever cut.
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", x);
  std::string text(buf);
  while (!text.empty() && text.back() == '0') {
    text.pop_back();
  }
  if (!text.empty() && text.back() == '.') {
    text.pop_back();
  }
  return std::wstring(text.begin(), text.end());
}

std::tm toLocalTime(const int64_t& secondsSince1970) {
  std::tm tm{};
  const std::time_t t = static_cast<std::time_t>(secondsSince1970);
  localtime_r(&t, &tm);
  return tm;
}

std::tm toUTCTime(const int64_t& secondsSince1970) {
  std::tm tm{};
  const std::time_t t = static_cast<std::time_t>(secondsSince1970);
  gmtime_r(&t, &tm);
  return tm;
}

std::wstring timeToString(int64_t secondsSince1970, const std::wstring& format, bool local) {
  const std::tm tm = local ? toLocalTime(secondsSince1970) : toUTCTime(secondsSince1970);
  std::wostringstream out;
  out.imbue(std::locale());
  out << std::put_time(&tm, format.c_str());
  return out.str();
}

std::wstring renameFile(const std::wstring& oldPath, const std::wstring& newPath) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::rename(fs::path(oldPath), fs::path(newPath), ec);
  if (!ec) {
    return {};
  }
  // A move to another filesystem is a copy and a removal here; it is a
  // success when both work.
  const bool crossDevice = ec == std::errc::cross_device_link;
  std::wstring result;
  if (!crossDevice) {
    VM_LOG(0, "boost::rename failed, trying to copy and remove: " << ec.message());
    result = L"Error renaming binary file: " + str2wstr(ec.message());
  }
  std::error_code ec2;
  fs::copy_file(fs::path(oldPath), fs::path(newPath), fs::copy_options::overwrite_existing, ec2);
  if (!ec2) {
    fs::remove(fs::path(oldPath), ec2);
  }
  if (ec2) {
    VM_LOG(0, "boost::copy_file or boost::remove failed: " << ec2.message());
    result = L"Error copying and removing binary file: " + str2wstr(ec2.message());
  }
  return result;
}

std::wstring removeFile(const std::wstring& path) {
  std::error_code ec;
  std::filesystem::remove(std::filesystem::path(path), ec);
  if (ec) {
    VM_LOG(0, "boost::remove failed: " << ec.message());
    return L"Error removing temporary file: " + str2wstr(ec.message());
  }
  return {};
}

std::string encode64(const std::wstring& text) {
  using namespace boost::archive::iterators;
  using It = base64_from_binary<transform_width<std::string::const_iterator, 6, 8>>;
  const std::string bytes = wstr2str(text);
  std::string out(It(bytes.begin()), It(bytes.end()));
  out.append((3 - bytes.size() % 3) % 3, '=');
  return out;
}

std::wstring decode64(const std::string& base64) {
  using namespace boost::archive::iterators;
  using It = transform_width<binary_from_base64<std::string::const_iterator>, 8, 6>;
  std::string padded = base64;
  std::replace(padded.begin(), padded.end(), '=', 'A');  // "=" reads as six zero bits
  std::string bytes;
  try {
    bytes.assign(It(padded.begin()), It(padded.end()));
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string("decode64: invalid Base64 text: ") + e.what());
  }
  std::wstring text = str2wstr(bytes);
  const size_t nul = text.find(L'\0');
  if (nul != std::wstring::npos) {
    text.resize(nul);
  }
  return text;
}

bool useInterrupts() { return g_useInterrupts.load(); }
void setUseInterrupts(bool use) { g_useInterrupts.store(use); }
void setThreadName(uint32_t, const std::wstring&) {}

void nameThisThread(const std::wstring& name) {
  const std::string shortName = wstr2str(name).substr(0, 15);
  pthread_setname_np(pthread_self(), shortName.c_str());
  setThreadName(static_cast<uint32_t>(gettid()), name);
}

}  // namespace velmora::utils
