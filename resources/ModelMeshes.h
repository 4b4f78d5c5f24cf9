// The node models of the orientation view, drawn by the program's build as
// OBJ text ("TarsynMini.obj", "Tarsyn-V.obj" in the resource directory): a
// rounded housing per node family, extruded along z, with the family's
// features on top. Vertex and triangle lines only, one comment and object
// line each, so the view's OBJ subset reads them whole. The fuzz target of
// the reader starts from them too.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace velmora::model_meshes {

// (file name, OBJ text) of each built-in model.
std::vector<std::pair<std::string, std::string>> BuiltInModels();

}  // namespace velmora::model_meshes
