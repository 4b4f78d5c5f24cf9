/*
 * Drives a live wxCheckedListCtrl with synthetic mouse and column click events and reads the
 * outcome back as flags, image numbers and row order. The fixture builds the list in a shown frame
 * and logs the check notifications that reach the frame, which lets the tests tell a user's toggle
 * from a change made by code. Events are processed synchronously, so a test can look at the result
 * right after a click. Images 0, 1 and 2 stand for unchecked, checked and, in the header, partly
 * checked; their disabled forms follow at 3, 4 and 5.
 */
#include "wx/controls/wxCheckedListCtrl.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include <utility>
#include <vector>

namespace velmora::checked_list_ctrl_test {

// A shown frame with a node list: the check column, "Node" and "Name".
class CheckedList : public testing::Test {
protected:
  void SetUp() override {
    frame_ = new wxFrame(nullptr, wxID_ANY, "nodes", wxDefaultPosition, wxSize(400, 300));
    list_ = new wxCheckedListCtrl(frame_, wxID_ANY, wxDefaultPosition, wxSize(380, 280));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(list_, 1, wxEXPAND);
    frame_->SetSizer(sizer);
    const int checkWidth = list_->GetImageList(wxIMAGE_LIST_SMALL)->GetSize().x;
    // The helpers read the box from column 0, so the check column must land there. The width
    // leaves room beside the image for the click on the label.
    ASSERT_EQ(list_->InsertCheckColumn("", 2 * checkWidth + 8), 0);
    list_->InsertColumn(1, "Node", 80);
    list_->InsertColumn(2, "Name", 120);
    // The control reports a toggle through the label edit events: begin for a row that became
    // checked, end for one that became unchecked.
    for (const int type : {wxEVT_LIST_BEGIN_LABEL_EDIT, wxEVT_LIST_END_LABEL_EDIT}) {
      frame_->Bind(wxEventTypeTag<wxListEvent>(type), [this](wxListEvent& event) {
        toggles_.push_back({event.GetEventType(), event.GetIndex()});
        // Read inside the handler, so it shows whether the flag had changed before the event went
        // out.
        checkedWhenSent_.push_back(list_->IsChecked(event.GetIndex()));
      });
    }
    frame_->Show();
    frame_->Layout();
  }
  // Takes the list with it, as a child window. Destroy() would only queue the frame for later
  // deletion.
  void TearDown() override { delete frame_; }

  // A node row at the end: id, node number, gateway pin.
  long AddNode(uint16_t id, uint64_t number, bool gateway = false) {
    const long row = list_->InsertItem(list_->GetItemCount(), "");
    EXPECT_TRUE(list_->SetItemKey(row, id, number, gateway));
    list_->SetItem(row, 1, wxString::Format("%llu", static_cast<unsigned long long>(number)));
    return row;
  }
  int RowImage(long row) const {
    wxListItem item;
    item.SetId(row);
    item.SetMask(wxLIST_MASK_IMAGE);
    EXPECT_TRUE(list_->GetItem(item));
    return item.GetImage();
  }
  int HeaderImage() const {
    wxListItem header;
    header.SetMask(wxLIST_MASK_IMAGE);
    EXPECT_TRUE(list_->GetColumn(0, header));
    return header.GetImage();
  }
  // The middle of a part of the row's first cell, in the coordinates of the
  // window that takes the clicks.
  wxPoint PointIn(long row, int part) const {
    wxRect rect;
    EXPECT_TRUE(list_->GetSubItemRect(row, 0, rect, part));
    // The rectangle is in the list's coordinates. Going through screen coordinates moves the point
    // into the window that holds the rows; otherwise the click would be off by the distance
    // between the two.
    wxWindow* rows = list_->GetItemWindow();
    return rows->ScreenToClient(list_->ClientToScreen(rect.GetPosition())) +
           wxSize(rect.width / 2, rect.height / 2);
  }
  void Click(const wxPoint& at) {
    // The list ignores the mouse until it has laid out its new rows.
    list_->Update();
    wxWindow* rows = list_->GetItemWindow();
    // Press and release go straight to the window's handler. m_leftDown is true only for the
    // press, as with a real button.
    for (const wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP}) {
      wxMouseEvent event(type);
      event.SetPosition(at);
      event.SetEventObject(rows);
      event.m_leftDown = type == wxEVT_LEFT_DOWN;
      rows->GetEventHandler()->ProcessEvent(event);
    }
  }
  void ClickCheck(long row) { Click(PointIn(row, wxLIST_RECT_ICON)); }
  void ClickHeader(int column) {
    wxListEvent event(wxEVT_LIST_COL_CLICK, list_->GetId());
    event.SetEventObject(list_);
    event.m_col = column;
    list_->GetEventHandler()->ProcessEvent(event);
  }
  std::vector<long> NodeNumbers() const {
    std::vector<long> numbers;
    for (long i = 0; i < list_->GetItemCount(); ++i) {
      long number = 0;
      list_->GetItemText(i, 1).ToLong(&number);
      numbers.push_back(number);
    }
    return numbers;
  }

  wxFrame* frame_ = nullptr;
  wxCheckedListCtrl* list_ = nullptr;
  std::vector<std::pair<wxEventType, long>> toggles_;
  std::vector<bool> checkedWhenSent_;
};

TEST_F(CheckedList, ClickOnTheCheckImageTogglesAndReportsKeepingTheSelection) {
  ASSERT_EQ(list_->GetImageList(wxIMAGE_LIST_SMALL)->GetImageCount(), 6);
  for (uint16_t id = 1; id <= 3; ++id) AddNode(id, id);
  EXPECT_EQ(RowImage(1), 0);
  EXPECT_TRUE(list_->IsItemEnabled(1));
  EXPECT_FALSE(list_->IsChecked(1));

  int flags = 0;
  // Proves first that the helper's point hits the image, so a toggle that fails below is not just
  // a missed click.
  EXPECT_EQ(list_->HitTest(PointIn(1, wxLIST_RECT_ICON), flags), 1);
  EXPECT_TRUE(flags & wxLIST_HITTEST_ONITEMICON) << flags;

  // Row 2 is selected so that a click on row 1's image, if it reached the list's own handling,
  // would show up as a moved selection.
  list_->SetItemState(2, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                      wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
  ClickCheck(1);
  EXPECT_TRUE(list_->IsChecked(1));
  EXPECT_EQ(RowImage(1), 1);
  ClickCheck(1);
  EXPECT_FALSE(list_->IsChecked(1));
  EXPECT_EQ(RowImage(1), 0);
  using Toggle = std::pair<wxEventType, long>;
  EXPECT_EQ(toggles_, (std::vector<Toggle>{{wxEVT_LIST_BEGIN_LABEL_EDIT, 1},
                                           {wxEVT_LIST_END_LABEL_EDIT, 1}}));
  // Handlers see the new state.
  EXPECT_EQ(checkedWhenSent_, (std::vector<bool>{true, false}));
  EXPECT_EQ(list_->GetItemState(2, wxLIST_STATE_SELECTED), wxLIST_STATE_SELECTED);
  EXPECT_EQ(list_->GetItemState(1, wxLIST_STATE_SELECTED), 0);
  EXPECT_EQ(list_->GetItemState(2, wxLIST_STATE_SELECTED | wxCheckedListCtrl::kEnabled),
            wxLIST_STATE_SELECTED | wxCheckedListCtrl::kEnabled);

  // Also without header updates (which make the list lay out again and so
  // ignore the mouse until then) the list never sees the toggling click.
  list_->DisableHeaderCheck();
  ClickCheck(0);
  EXPECT_TRUE(list_->IsChecked(0));
  EXPECT_EQ(list_->GetItemState(2, wxLIST_STATE_SELECTED), wxLIST_STATE_SELECTED);
  EXPECT_EQ(list_->GetItemState(0, wxLIST_STATE_SELECTED), 0);
  EXPECT_EQ(HeaderImage(), -1);  // the header box is gone for good
  list_->Check(0, false);

  // The label selects and does not toggle.
  const size_t toggles = toggles_.size();
  Click(PointIn(0, wxLIST_RECT_LABEL));
  EXPECT_EQ(list_->GetItemState(0, wxLIST_STATE_SELECTED), wxLIST_STATE_SELECTED);
  EXPECT_FALSE(list_->IsChecked(0));
  EXPECT_EQ(toggles_.size(), toggles);
}

TEST_F(CheckedList, QuickSecondClickOnTheImageTogglesBackWithoutActivating) {
  AddNode(1, 1);
  int activations = 0;
  frame_->Bind(wxEVT_LIST_ITEM_ACTIVATED, [&](wxListEvent&) { ++activations; });
  ClickCheck(0);
  list_->Update();
  wxWindow* rows = list_->GetItemWindow();
  // The second of two quick clicks arrives as a double click, not as another press. It has to
  // toggle as well, and must not reach the list, whose answer to a double click is to activate the
  // row.
  wxMouseEvent second(wxEVT_LEFT_DCLICK);
  second.SetPosition(PointIn(0, wxLIST_RECT_ICON));
  second.SetEventObject(rows);
  second.m_leftDown = true;
  rows->GetEventHandler()->ProcessEvent(second);
  EXPECT_FALSE(list_->IsChecked(0));
  EXPECT_EQ(toggles_.size(), 2u);
  EXPECT_EQ(activations, 0);
}

TEST_F(CheckedList, DisabledRowsAndDisabledListIgnoreClicks) {
  for (uint16_t id = 1; id <= 3; ++id) AddNode(id, id);
  list_->EnableItem(0, false);
  EXPECT_EQ(RowImage(0), 3);
  ClickCheck(0);
  EXPECT_FALSE(list_->IsChecked(0));

  list_->Check(1, true);
  list_->EnableAll(false);
  EXPECT_EQ(RowImage(1), 4);
  ClickCheck(1);
  ClickCheck(2);
  EXPECT_TRUE(list_->IsChecked(1));
  EXPECT_FALSE(list_->IsChecked(2));
  EXPECT_TRUE(toggles_.empty());

  // CheckAll does nothing while the list is disabled.
  list_->CheckAll(true);
  EXPECT_EQ(list_->GetCheckedCount(), 1);
  list_->EnableAll(true);
  ClickCheck(2);
  EXPECT_TRUE(list_->IsChecked(2));
  // Only the last click notified; Check, CheckAll and the ignored clicks added nothing.
  EXPECT_EQ(toggles_.size(), 1u);
}

TEST_F(CheckedList, HeaderBoxFollowsTheChecksAndTheListEnable) {
  EXPECT_EQ(HeaderImage(), 0);  // at once, also while the list is empty
  for (uint16_t id = 1; id <= 5; ++id) AddNode(id, id);
  // None, some or all of five rows checked give 0, 2 or 1, and a disabled list adds 3: two checked
  // rows give 2 + 3 = 5.
  const struct {
    int checked;
    bool enabled;
    int image;
  } cases[] = {{0, true, 0},  {2, true, 2},  {5, true, 1},
               {0, false, 3}, {2, false, 5}, {5, false, 4}};
  for (const auto& c : cases) {
    // Comes first because CheckAll does nothing on a disabled list; the checks of a preceding
    // disabled case would stay.
    list_->EnableAll(true);
    list_->CheckAll(false);
    for (int i = 0; i < c.checked; ++i) list_->Check(i, true);
    list_->EnableAll(c.enabled);
    EXPECT_EQ(HeaderImage(), c.image) << c.checked << " checked, enabled " << c.enabled;
  }
  // A user's toggle updates the header too.
  list_->EnableAll(true);
  list_->CheckAll(true);
  ClickCheck(4);
  EXPECT_EQ(HeaderImage(), 2);
}

TEST_F(CheckedList, HeaderClickChecksAllThenUnchecksAll) {
  for (uint16_t id = 1; id <= 5; ++id) AddNode(id, id);
  // Starts from a partly checked box: the first click fills in the other three rows rather than
  // clearing these two.
  list_->Check(1, true);
  list_->Check(3, true);
  ClickHeader(0);
  EXPECT_EQ(list_->GetCheckedCount(), 5);
  EXPECT_EQ(HeaderImage(), 1);
  ClickHeader(0);
  EXPECT_EQ(list_->GetCheckedCount(), 0);
  EXPECT_EQ(HeaderImage(), 0);
  EXPECT_TRUE(toggles_.empty());  // the header box sends no check notification
}

TEST_F(CheckedList, HeaderClickOnAnEmptyListFlipsTheBox) {
  // Without rows there is no count to derive the box from, so each click turns the image over,
  // starting from 0.
  for (const int expected : {1, 0, 1}) {
    ClickHeader(0);
    EXPECT_EQ(HeaderImage(), expected);
  }
}

TEST_F(CheckedList, DeletedCheckColumnStopsHeaderUpdatesAndMayBeAddedAgain) {
  EXPECT_EQ(list_->InsertCheckColumn("again", 20), -1);
  AddNode(1, 1);
  ASSERT_TRUE(list_->DeleteColumn(0));
  EXPECT_EQ(list_->GetCheckColumn(), -1);
  list_->Check(0, true);  // column 0 is "Node" now; its header stays bare
  wxListItem header;
  header.SetMask(wxLIST_MASK_IMAGE | wxLIST_MASK_TEXT);
  ASSERT_TRUE(list_->GetColumn(0, header));
  EXPECT_EQ(header.GetText(), "Node");
  EXPECT_EQ(header.GetImage(), -1);
  EXPECT_EQ(list_->InsertCheckColumn("", 20), 0);
  // The new header begins with the empty box; the Check below updates it, and one of one row
  // checked gives 1.
  EXPECT_EQ(HeaderImage(), 0);
  list_->Check(0, true);
  EXPECT_EQ(HeaderImage(), 1);
}

TEST_F(CheckedList, SortingPinsGatewaysAndKeepsEachRowsChecks) {
  AddNode(30, 3);
  AddNode(10, 1);
  AddNode(99, 500, true);
  AddNode(20, 2);
  list_->Check(0, true);        // node 3
  list_->EnableItem(3, false);  // node 2
  list_->SetSortColumn(1);
  // The pinned gateway leads although 500 is the largest number; the rest ascend. Node 3's check
  // moves from row 0 to row 3, and node 2's disabled state from row 3 to row 2.
  EXPECT_EQ(NodeNumbers(), (std::vector<long>{500, 1, 2, 3}));
  EXPECT_EQ(list_->GetSortIndicator(), 1);
  EXPECT_TRUE(list_->IsAscendingSortIndicator());
  EXPECT_EQ(list_->GetItemID(0), 99);
  EXPECT_TRUE(list_->IsChecked(3));
  EXPECT_EQ(RowImage(3), 1);
  EXPECT_FALSE(list_->IsItemEnabled(2));
  EXPECT_EQ(RowImage(2), 3);
  EXPECT_EQ(list_->GetCheckedCount(), 1);

  ClickHeader(1);
  // Descending turns the whole order round, pin included, so the gateway comes last.
  EXPECT_EQ(NodeNumbers(), (std::vector<long>{3, 2, 1, 500}));
  EXPECT_FALSE(list_->IsAscendingSortIndicator());
  EXPECT_TRUE(list_->IsChecked(0));
  EXPECT_FALSE(list_->IsItemEnabled(1));
  ClickHeader(2);  // not the sort column
  EXPECT_EQ(NodeNumbers(), (std::vector<long>{3, 2, 1, 500}));
  EXPECT_EQ(list_->GetSortIndicator(), 1);
}

TEST_F(CheckedList, LargeNodeNumbersSortAfterSmallerOnesUnpinned) {
  // Read as signed 16-bit values, 40000 would be -25536 and 32768 would be -32768, and both would
  // sort ahead of 300.
  AddNode(1, 40000);
  AddNode(2, 300);
  AddNode(3, 32768);
  list_->Check(0, true);
  list_->SetSortColumn(1);
  EXPECT_EQ(NodeNumbers(), (std::vector<long>{300, 32768, 40000}));
  EXPECT_EQ(list_->GetItemID(2), 1);
  EXPECT_TRUE(list_->IsChecked(2));
}

TEST_F(CheckedList, RowsOutsideTheListAreRefusedAndReadAsUncheckedDisabled) {
  AddNode(1, 1);
  // Past the end means at the end.
  EXPECT_EQ(list_->InsertItem(10, "late"), 1);
  EXPECT_EQ(list_->GetItemText(1), "late");
  EXPECT_TRUE(list_->IsItemEnabled(1));
  for (const long row : {-1L, 2L, 100L}) {
    EXPECT_FALSE(list_->DeleteItem(row)) << row;
    EXPECT_FALSE(list_->IsChecked(row)) << row;
    EXPECT_FALSE(list_->IsItemEnabled(row)) << row;
    // A refused row gives -1, which has every bit set. Testing it against a flag would read as
    // checked, so compare with -1 first.
    EXPECT_EQ(list_->GetItemState(row, wxCheckedListCtrl::kChecked), -1) << row;
    EXPECT_FALSE(list_->SetItemKey(row, 1, 1, false)) << row;
    list_->Check(row, true);
  }
  EXPECT_EQ(list_->GetItemCount(), 2);
  EXPECT_EQ(list_->GetCheckedCount(), 0);
  EXPECT_TRUE(list_->DeleteItem(0));
  EXPECT_EQ(list_->GetItemText(0), "late");
  list_->Check(0, true);
  EXPECT_TRUE(list_->IsChecked(0));
}

TEST_F(CheckedList, InsertedItemTakesTheRequestedFlagsOnlyWhenEnabledIsNamed) {
  // The mask decides. Without kEnabled in it the request is dropped, checked flag included, and
  // the row starts unchecked and enabled. With it both flags are taken as given, so a kEnabled bit
  // absent from the state means disabled: the checked row shows 1 + 3 = 4.
  const struct {
    long state, mask;
    bool checked, enabled;
    int image;
  } cases[] = {
      {wxCheckedListCtrl::kChecked, wxCheckedListCtrl::kChecked, false, true, 0},
      {wxCheckedListCtrl::kChecked, wxCheckedListCtrl::kChecked | wxCheckedListCtrl::kEnabled, true,
       false, 4},
      {wxCheckedListCtrl::kChecked | wxCheckedListCtrl::kEnabled,
       wxCheckedListCtrl::kChecked | wxCheckedListCtrl::kEnabled, true, true, 1},
  };
  for (const auto& c : cases) {
    wxListItem item;
    item.SetId(list_->GetItemCount());
    item.SetMask(wxLIST_MASK_STATE | wxLIST_MASK_TEXT);
    item.SetState(c.state);
    item.SetStateMask(c.mask);
    const long row = list_->InsertItem(item);
    ASSERT_GE(row, 0);
    EXPECT_EQ(list_->IsChecked(row), c.checked) << row;
    EXPECT_EQ(list_->IsItemEnabled(row), c.enabled) << row;
    EXPECT_EQ(RowImage(row), c.image) << row;
  }
  // Check on a row disabled on its own gives it the list's enable again.
  list_->Check(1, false);
  // Row 1 is the second case, inserted disabled into an enabled list.
  EXPECT_TRUE(list_->IsItemEnabled(1));
}

}  // namespace velmora::checked_list_ctrl_test
