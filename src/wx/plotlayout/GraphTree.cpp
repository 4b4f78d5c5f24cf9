/*
 * Keeps all items in one vector where an item is its index, linked both ways by parent and child
 * indices; items are only appended, so an index stays valid.
 */
#include "wx/plotlayout/GraphTree.h"

GraphTree::GraphTree() { nodes_.push_back(Node{"Root", kNone, {}}); }

GraphTree::Item GraphTree::Append(Item parent, const wxString& text) {
  if (!IsValid(parent)) return kNone;
  const Item item = nodes_.size();
  // This push may move every node, so the parent is reached by index afterwards, not through an
  // earlier reference.
  nodes_.push_back(Node{text, parent, {}});
  nodes_[parent].children.push_back(item);
  return item;
}

const wxString& GraphTree::GetText(Item item) const {
  static const wxString none;
  return IsValid(item) ? nodes_[item].text : none;
}

GraphTree::Item GraphTree::GetParent(Item item) const {
  return IsValid(item) ? nodes_[item].parent : kNone;
}

const std::vector<GraphTree::Item>& GraphTree::GetChildren(Item item) const {
  static const std::vector<Item> none;
  return IsValid(item) ? nodes_[item].children : none;
}
