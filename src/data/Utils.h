#pragma once
// General helpers of the library and the GUI: text conversion, trimming and
// comparing, case, replacing, time, files, Base64, thread switches. The
// quaternion helpers are in data/QuaternionMath.h.

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace velmora::utils {

// UTF-8 -> wide text. Invalid UTF-8 falls back to a byte-wise widening with
// sign extension (0x41 0xE9 -> 0x0041 0xFFE9), as the text of older files expects.
std::wstring str2wstr(const std::string& s);
// Bytes from a node as wide text: valid UTF-8 is decoded as UTF-8; anything
// else becomes one character per byte with the byte's value (0xE9 -> U+00E9,
// never sign-extended), as such bytes have always been read.
std::wstring bytes2wstr(const std::string& s);
// Wide text -> UTF-8. Never fails: lone surrogates and values above U+10FFFF
// are encoded as they stand.
std::string wstr2str(const std::wstring& s);

void trim(std::string& s);
void trim(std::wstring& s);
bool hasPrefix(const std::string& text, const std::string& prefix);
bool hasPrefix(const std::wstring& text, const std::wstring& prefix);
bool hasSuffix(const std::string& text, const std::string& suffix);
bool hasSuffix(const std::wstring& text, const std::wstring& suffix);
void toLower(std::wstring& s);
void toUpper(std::wstring& s);
void replaceAll(std::wstring& s, const std::wstring& search, const std::wstring& replacement);

// Quotient with at most two decimals, trailing zeros and dot removed ("12.5").
std::wstring sampleRateToString(uint32_t numerator, uint32_t denominator);

std::tm toLocalTime(const int64_t& secondsSince1970);
std::tm toUTCTime(const int64_t& secondsSince1970);
std::wstring timeToString(int64_t secondsSince1970, const std::wstring& format, bool local);

// Both return an empty text on success, else the error (also logged).
std::wstring renameFile(const std::wstring& oldPath, const std::wstring& newPath);
std::wstring removeFile(const std::wstring& path);

std::string encode64(const std::wstring& text);
std::wstring decode64(const std::string& base64);  // throws on characters outside the alphabet

bool useInterrupts();
void setUseInterrupts(bool use);
void setThreadName(uint32_t threadId, const std::wstring& name);
// Names the calling thread for debuggers and `ps` (the kernel keeps 15
// characters) and hands its numeric ID and full name to setThreadName.
void nameThisThread(const std::wstring& name);

}  // namespace velmora::utils
