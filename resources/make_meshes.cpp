// Writes the built-in node models into the folders given on the command line.
// Usage: velmora_make_meshes DIR...
#include <cstdio>
#include <fstream>

#include "ModelMeshes.h"

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    for (const auto& [name, text] : velmora::model_meshes::BuiltInModels()) {
      const std::string path = std::string(argv[i]) + "/" + name;
      std::ofstream out(path, std::ios::binary);
      out << text;
      if (!out.flush()) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return 1;
      }
    }
  return 0;
}
