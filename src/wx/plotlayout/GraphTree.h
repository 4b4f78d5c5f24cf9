// A plain tree of texts, the model of the graph chooser's tree: items carry
// nothing but their text, so an item is known by its own text and its
// ancestors' texts. The chooser's tree control shows one of these.
//
// Window-free (wxBase only).
#pragma once

#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <vector>

class GraphTree {
public:
  using Item = size_t;
  // No item: what look-ups of nothing return and what the root's parent is.
  static constexpr Item kNone = SIZE_MAX;

  // Only the root, whose text is "Root".
  GraphTree();

  Item Root() const { return 0; }
  bool IsValid(Item item) const { return item < nodes_.size(); }
  // Appends a child after the parent's last child; kNone for an invalid
  // parent.
  Item Append(Item parent, const wxString& text);

  // Empty text, kNone and no children for an invalid item.
  const wxString& GetText(Item item) const;
  Item GetParent(Item item) const;
  const std::vector<Item>& GetChildren(Item item) const;
  size_t Size() const { return nodes_.size(); }

private:
  struct Node {
    wxString text;
    Item parent = kNone;
    std::vector<Item> children;
  };
  std::vector<Node> nodes_;
};
