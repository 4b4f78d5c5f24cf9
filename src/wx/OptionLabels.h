// The choice texts of the sensor configuration dialogs: ranges, rates and
// operating modes of the node's sensors, its sampling rates and transmit
// media. A choice is filled with one table in order, so a choice index is a
// position in its table; what a position means is fixed by the record field
// the page reads or writes. Every dialog reads these same tables.
//
// Window-free (wxBase only).
#pragma once

#include <wx/arrstr.h>

#include <array>
#include <span>

using LabelTable = std::span<const wchar_t* const>;

// AccelConfig of hardware type 0: hardwareScale0 (reduced, full scale) and
// hardwareRate0 (Hz).
inline constexpr std::array<const wchar_t*, 2> AccelRangeLabelsType0{L"2", L"6"};
inline constexpr std::array<const wchar_t*, 4> AccelRateLabelsType0{L"40", L"160", L"640", L"2560"};
// AccelConfig of hardware type 1: hardwareScale1 (g) and hardwareRate1 (Hz;
// odd settings are the low-power rates).
inline constexpr std::array<const wchar_t*, 4> AccelRangeLabelsType1{L"2", L"4", L"8", L"16"};
inline constexpr std::array<const wchar_t*, 20> AccelRateLabelsType1{
    L"0",       L"0 (LP)",   L"1",        L"1 (LP)",    L"10",       L"10 (LP)",  L"25",
    L"25 (LP)", L"50",       L"50 (LP)",  L"100",       L"100 (LP)", L"200",      L"200 (LP)",
    L"400",     L"400 (LP)", L"Reserved", L"1600 (LP)", L"1250",     L"5000 (LP)"};
// CompassConfig: hardwareGain (gauss) and hardwareRate (Hz) by hardware type.
inline constexpr std::array<const wchar_t*, 8> CompassGainLabelsType0{
    L"0.7", L"1.0", L"1.5", L"2.0", L"3.2", L"3.8", L"4.5", L"6.5"};
inline constexpr std::array<const wchar_t*, 8> CompassGainLabelsType1{
    L"0.88", L"1.3", L"1.9", L"2.5", L"4.0", L"4.7", L"5.6", L"8.1"};
inline constexpr std::array<const wchar_t*, 7> CompassRateLabelsType0{
    L"0.5", L"1.0", L"2.0", L"5.0", L"10", L"20", L"50"};
inline constexpr std::array<const wchar_t*, 7> CompassRateLabelsType1{
    L"0.75", L"1.5", L"3.0", L"7.5", L"15", L"30", L"75"};
// GyroConfig: the one range, selected when fullscale is set.
inline constexpr std::array<const wchar_t*, 1> GyroRangeLabels{L"2000"};

// Triple-axis sensors by sensor ID: the range in the sensor's unit and the
// operating modes in ascending order of their mode value.
inline constexpr std::array<const wchar_t*, 4> AccelMPU9250RangeLabels{L"2", L"4", L"8", L"16"};
inline constexpr std::array<const wchar_t*, 4> AccelMPU9250ModeLabels{
    L"Normal", L"Low-Power", L"Self-Test", L"Wake-On-Motion"};
inline constexpr std::array<const wchar_t*, 4> GyroMPU9250RangeLabels{L"250", L"500", L"1000",
                                                                      L"2000"};
inline constexpr std::array<const wchar_t*, 3> GyroMPU9250ModeLabels{L"Normal", L"Self-Test",
                                                                     L"Temp. Comp."};
inline constexpr std::array<const wchar_t*, 1> CompassAK8963RangeLabels{L"49"};
inline constexpr std::array<const wchar_t*, 2> CompassAK8963ModeLabels{L"Normal", L"Self-Test"};
inline constexpr std::array<const wchar_t*, 3> AccelH3LIS331DLRangeLabels{L"100", L"200", L"400"};
inline constexpr std::array<const wchar_t*, 3> AccelH3LIS331DLModeLabels{L"Normal", L"Low-Power",
                                                                         L"Wake-On-Motion"};
inline constexpr std::array<const wchar_t*, 4> AccelICM42605RangeLabels{L"2", L"4", L"8", L"16"};
inline constexpr std::array<const wchar_t*, 4> AccelICM42605ModeLabels{
    L"Normal", L"Low-Power", L"Self-Test", L"Wake-On-Motion"};
inline constexpr std::array<const wchar_t*, 8> GyroICM42605RangeLabels{
    L"15.625", L"31.25", L"62.5", L"125", L"250", L"500", L"1000", L"2000"};
inline constexpr std::array<const wchar_t*, 2> GyroICM42605ModeLabels{L"Normal", L"Self-Test"};
inline constexpr std::array<const wchar_t*, 4> CompassLIS3MDLRangeLabels{L"4", L"8", L"12", L"16"};
inline constexpr std::array<const wchar_t*, 2> CompassLIS3MDLModeLabels{L"Normal", L"Self-Test"};
inline constexpr std::array<const wchar_t*, 4> AccelLSM6DSRRangeLabels{L"2", L"4", L"8", L"16"};
inline constexpr std::array<const wchar_t*, 4> AccelLSM6DSRModeLabels{
    L"Normal", L"Low-Power", L"Self-Test", L"Wake-On-Motion"};
inline constexpr std::array<const wchar_t*, 6> GyroLSM6DSRRangeLabels{L"125",  L"250",  L"500",
                                                                      L"1000", L"2000", L"4000"};
inline constexpr std::array<const wchar_t*, 2> GyroLSM6DSRModeLabels{L"Normal", L"Self-Test"};

// Single-axis sensors by sensor ID.
inline constexpr std::array<const wchar_t*, 1> BarometerLPS25HRangeLabels{L"260 - 1260"};
inline constexpr std::array<const wchar_t*, 4> BarometerLPS25HModeLabels{
    L"Normal", L"Low-Power", L"Wake-On-Motion", L"Auto-Zero"};
inline constexpr std::array<const wchar_t*, 1> TempMPU9250RangeLabels{L"-40 - 85"};
inline constexpr std::array<const wchar_t*, 1> BarometerLPS27HHRangeLabels{L"260 - 1260"};
inline constexpr std::array<const wchar_t*, 1> BarometerLPS27HHModeLabels{L"Normal"};
inline constexpr std::array<const wchar_t*, 1> TempICM42605RangeLabels{L"-40 - 85"};
inline constexpr std::array<const wchar_t*, 1> TempLSM6DSRRangeLabels{L"-40 - 85"};

// The node's sampling rate in Hz, largest first: hardware type 6, the mini and
// V families, every other node.
inline constexpr std::array<const wchar_t*, 3> SamplingRateLabelsTarsyn3D{L"200", L"100", L"50"};
inline constexpr std::array<const wchar_t*, 4> SamplingRateLabelsTarsynMiniV{L"1000", L"500",
                                                                             L"200", L"100"};
inline constexpr std::array<const wchar_t*, 6> SamplingRateLabelsDefault{
    L"10000", L"8000", L"6000", L"4000", L"2000", L"1000"};
// Transmit media of hardware type 6: entry i is the transmitTypes mask i + 1
// (1 radio, 2 USB, 4 Bluetooth); a mask of 0 shows entry 0.
inline constexpr std::array<const wchar_t*, 7> TransmitTypeLabelsBluetooth{
    L"Radio",
    L"USB",
    L"Radio, USB",
    L"Bluetooth",
    L"Bluetooth, Radio",
    L"Bluetooth, USB",
    L"Bluetooth, Radio, USB"};
// Transmit media of every other node: wireless, USB, both.
inline constexpr std::array<const wchar_t*, 3> TransmitTypeLabelsWireless{L"Wireless", L"USB",
                                                                          L"Wireless & USB"};

// The expert dialog's names for the same tables.
inline constexpr const auto& GlobalRateLabelsType6 = SamplingRateLabelsTarsyn3D;
inline constexpr const auto& GlobalRateLabelsMiniV = SamplingRateLabelsTarsynMiniV;
inline constexpr const auto& GlobalRateLabelsDefault = SamplingRateLabelsDefault;
inline constexpr const auto& CompassRangeLabelsType0 = CompassGainLabelsType0;
inline constexpr const auto& CompassRangeLabelsType1 = CompassGainLabelsType1;

// The chip tables of a sensor ID; empty for an ID without a chip (triple-axis
// 4, single-axis 2, unlisted IDs) or without operating modes.
LabelTable TripleAxisRangeLabels(int sensorID);
LabelTable TripleAxisModeLabels(int sensorID);
LabelTable SingleAxisRangeLabels(int sensorID);
LabelTable SingleAxisModeLabels(int sensorID);

// The entry of TransmitTypeLabelsBluetooth that a transmitTypes mask selects.
int BluetoothTransmitEntry(unsigned mask);

// A table as the item list of a choice control.
wxArrayString LabelArray(LabelTable table);
