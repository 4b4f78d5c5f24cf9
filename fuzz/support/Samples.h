#pragma once
// Realistic values built with the library's own constructors, whose wire and
// text forms seed the targets: configuration sets close to real nodes, chains
// of axis descriptors with every payload kind, command messages of every group.

#include <memory>
#include <vector>

#include "data/VelmoraCommands.h"
#include "data/VelmoraConfig.h"
#include "data/config/GenericSensorConfig.h"
#include "support/FuzzSupport.h"

namespace velmora::fuzz {

// Generic blocks of every axis type, each holding descriptors with payloads.
std::vector<std::shared_ptr<GenericSensorConfig>> SampleAxisBlocks();

// Whole configuration sets: every fixed record, the axis blocks, data
// acquisition with boards, request messages, a kept unmodelled descriptor.
std::vector<VelmoraConfig> SampleConfigSets();

// One record of every configuration type that has a record class, from the
// class's text defaults, plus the axis blocks.
std::vector<std::shared_ptr<AbstractConfig>> SampleRecords();

// Command messages of all six groups, requests and responses.
std::vector<VelmoraCommands> SampleCommands();

// The wire form of a record.
Bytes BytesOf(const AbstractConfig& record);

}  // namespace velmora::fuzz
