// The class Perchlight linked in directly, with a recording shell in place of
// Shell_NotifyIconW: what each call asks of the shell, byte for byte, the hidden window's
// reports, and the re-add when the taskbar comes back.
#include <gtest/gtest.h>
#include <windows.h>

#include <array>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "PerchlightObject.h"
#include "TraySupport.h"

using namespace traytest;
using namespace nw::tray;

namespace {

// One request as the shell would get it: the message plus a raw copy of the first 152 bytes of the
// record. Reading by byte offset checks the layout itself: six 4-byte fields at 0 to 20, then the
// tip at 24, and 24 + 64 * 2 = 152. The window handle takes 4 bytes in this layout, so hwnd()
// widens it back to a handle.
struct ShellCall {
  DWORD message;
  std::array<BYTE, 152> record;
  DWORD cbSize() const { return field(0); }
  HWND hwnd() const { return reinterpret_cast<HWND>(static_cast<UINT_PTR>(field(4))); }
  DWORD uID() const { return field(8); }
  DWORD flags() const { return field(12); }
  DWORD callback() const { return field(16); }
  DWORD icon() const { return field(20); }
  // The tooltip field: 64 UTF-16 units.
  std::wstring tip() const {
    // All 64 units are returned, with the terminator and whatever follows it, so a comparison also
    // covers the bytes after the text.
    std::wstring units(64, L'\0');
    std::memcpy(units.data(), record.data() + 24, 128);
    return units;
  }
  DWORD field(std::size_t at) const {
    DWORD v;
    // Copied out rather than cast, because a byte array promises no alignment for a DWORD. The
    // offset must leave 4 bytes inside the record.
    std::memcpy(&v, record.data() + at, 4);
    return v;
  }
};

// Stands in for the shell: it logs each request and answers from a queue. A test that queues
// answers must count the calls it makes, since each call uses up one.
struct ShellRecorder {
  std::vector<ShellCall> calls;
  std::deque<BOOL> answers;  // next answers; TRUE once they run out
  ShellNotify function() {
    // The lambda holds a pointer to this recorder, so the recorder must neither move nor die while
    // an object can still call it.
    return [this](DWORD message, NOTIFYICONDATAW* data) {
      ShellCall call{message, {}};
      // The bytes are copied during the call, so later changes to the caller's record cannot alter
      // what was logged.
      std::memcpy(call.record.data(), data, 152);
      calls.push_back(call);
      if (answers.empty()) return TRUE;
      BOOL a = answers.front();
      answers.pop_front();
      return a;
    };
  }
};

// The expected tip field: the text, one terminator, then spaces up to 64 units. "Tooltip" gives 7
// + 1 + 56. The text may have at most 63 units; with more, the unsigned subtraction would wrap to
// a huge count.
std::wstring showTip(const std::wstring& text) { return text + L'\0' + std::wstring(63 - text.size(), L' '); }

class ClassTest : public ::testing::Test {
 protected:
  // Declared first and so destroyed last: members go in reverse order, which releases tray while
  // the recorder still exists and leaves the apartment after both.
  ComApartment com;
  // The recorder outlives every object made in a test.
  std::unique_ptr<ShellRecorder> shell = std::make_unique<ShellRecorder>();
  ComPtr<_Perchlight> tray;
  HWND hwnd = nullptr;

  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(com.hr()));
    make(tray, hwnd);
  }
  // Finds the object's window by comparing this thread's hidden windows before and after creation,
  // so nothing else may create such a window in between. It returns void because the ASSERT macros
  // need that; a fatal failure here during SetUp keeps the test body from running.
  void make(ComPtr<_Perchlight>& out, HWND& window) {
    auto before = hiddenWindowsOfThisThread();
    ASSERT_EQ(Perchlight::create(shell->function(), IID__Perchlight, out.putVoid()), S_OK);
    window = newHiddenWindow(before);
    ASSERT_NE(window, nullptr);
  }
  short show() {
    // 99 is neither of the results the tests expect, so a call that leaves the result unwritten
    // shows up as a mismatch.
    short r = 99;
    EXPECT_EQ(tray->Show(&r), S_OK);
    return r;
  }
  short hide() {
    short r = 99;
    EXPECT_EQ(tray->Hide(&r), S_OK);
    return r;
  }
  void putTip(const wchar_t* text) {
    // The variant lasts only as long as this helper, yet a later Show must still send the text, so
    // the object has to keep a copy of its own.
    Variant v;
    *v.get() = bstrVariant(text);
    ASSERT_EQ(tray->put_ShowToolTip(*v.get()), S_OK);
  }
  void putIcon(long value) {
    Variant v;
    V_VT(v.get()) = VT_I4;
    V_I4(v.get()) = value;
    ASSERT_EQ(tray->put_Icon(*v.get()), S_OK);
  }
  std::vector<DWORD> messages() const {
    std::vector<DWORD> m;
    for (const ShellCall& c : shell->calls) m.push_back(c.message);
    return m;
  }
};

TEST_F(ClassTest, NewObjectCallsNothing) { EXPECT_TRUE(shell->calls.empty()); }

// Show picks its request from the object's own state: add when not shown, modify when shown. Hide
// resets that state, which is why the last Show adds again.
TEST_F(ClassTest, ShowAddsThenModifiesHideDeletes) {
  EXPECT_EQ(show(), 1);
  EXPECT_EQ(show(), 1);
  EXPECT_EQ(hide(), 1);
  EXPECT_EQ(show(), 1);
  EXPECT_EQ(messages(), (std::vector<DWORD>{NIM_ADD, NIM_MODIFY, NIM_DELETE, NIM_ADD}));
}

TEST_F(ClassTest, ShowRecordOfANewObject) {
  show();
  ASSERT_EQ(shell->calls.size(), 1u);
  const ShellCall& c = shell->calls[0];
  EXPECT_EQ(c.cbSize(), 152u);
  EXPECT_EQ(c.hwnd(), hwnd);
  EXPECT_EQ(c.uID(), 1u);
  EXPECT_EQ(c.flags(), 7u);
  // The same value as WM_MOUSEMOVE, the message the event tests send to the hidden window to play
  // the shell's part.
  EXPECT_EQ(c.callback(), 0x200u);
  EXPECT_EQ(c.icon(), 0u);  // no Icon ever put
  EXPECT_EQ(c.tip(), showTip(L"Tooltip"));
}

// The delete request carries the same size, window, ID, flags and callback as a Show, but neither
// the icon nor the tip that was put: the tip field is all zero, without the space padding that
// showTip expects.
TEST_F(ClassTest, HideRecord) {
  putIcon(0x1234);
  putTip(L"something");
  show();
  hide();
  ASSERT_EQ(shell->calls.size(), 2u);
  const ShellCall& c = shell->calls[1];
  EXPECT_EQ(c.message, static_cast<DWORD>(NIM_DELETE));
  EXPECT_EQ(c.cbSize(), 152u);
  EXPECT_EQ(c.hwnd(), hwnd);
  EXPECT_EQ(c.uID(), 1u);
  EXPECT_EQ(c.flags(), 7u);
  EXPECT_EQ(c.callback(), 0x200u);
  EXPECT_EQ(c.icon(), 0u);
  EXPECT_EQ(c.tip(), std::wstring(64, L'\0'));
}

TEST_F(ClassTest, ToolTipLengths) {
  struct Case { std::wstring put; std::wstring sent; };
  // 63 units is the longest tip that fits beside its terminator, so the cases sit on both sides of
  // that limit. The last one has 62 + 2 = 64 units: a plain cut at 63 would leave half of the
  // pair, so 62 units go out.
  const std::wstring a63(63, L'a'), a62(62, L'a');
  const std::wstring smile = L"\U0001F600";  // one character, two units
  const Case cases[] = {
      {L"Double Click to Open Reminder. (Reminder by Kestrelby.)",
       L"Double Click to Open Reminder. (Reminder by Kestrelby.)"},
      {a63, a63},
      {a63 + L"b", a63},
      {std::wstring(100, L'a'), a63},
      {L"x", L"x"},
      {std::wstring(64, L'\u03a9'), std::wstring(63, L'\u03a9')},  // characters, not bytes
      {a62 + smile, a62},                                      // a pair is kept whole or not at all
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.put.size() << " units");
    // The same object serves all cases, so the first Show adds and the later ones modify. The log
    // is emptied each time, and the tip must come out alike for both requests.
    shell->calls.clear();
    putTip(c.put.c_str());
    show();
    ASSERT_EQ(shell->calls.size(), 1u);
    EXPECT_EQ(shell->calls[0].tip(), showTip(c.sent));
  }
}

TEST_F(ClassTest, ToolTipGoesOutAsItWasPut) {
  // Any script, in the wide record: nothing is turned into another code page on the way.
  const std::wstring texts[] = {
      L"Caf\u00e9 \u00fcber",
      L"\u041f\u043e\u0437\u0432\u043e\u043d\u0438\u0442\u044c \u043c\u0430\u043c\u0435 \u2014 "
      L"\u039a\u03b1\u03bb\u03b7\u03bc\u03ad\u03c1\u03b1",
      L"\u6f22\u5b57 \U0001F600 \u05e9\u05dc\u05d5\u05dd",
  };
  // Each text is shorter than 63 units, so trimming plays no part and any difference would come
  // from conversion.
  for (const std::wstring& text : texts) {
    shell->calls.clear();
    putTip(text.c_str());
    show();
    ASSERT_EQ(shell->calls.size(), 1u);
    EXPECT_EQ(shell->calls[0].cbSize(), 152u);
    EXPECT_EQ(shell->calls[0].tip(), showTip(text));
  }
}

TEST_F(ClassTest, PropertiesTakeEffectAtTheNextShow) {
  show();
  putIcon(0x00ABCDEF);
  putTip(L"new tip");
  EXPECT_EQ(shell->calls.size(), 1u);  // putting changes nothing on the screen
  show();
  ASSERT_EQ(shell->calls.size(), 2u);
  EXPECT_EQ(shell->calls[1].message, static_cast<DWORD>(NIM_MODIFY));
  EXPECT_EQ(shell->calls[1].icon(), 0x00ABCDEFu);
  EXPECT_EQ(shell->calls[1].tip(), showTip(L"new tip"));
}

// The shell's 32-bit answer is cut to its low 16 bits. So 0x00010001 comes back as 1, while
// 0x00020000 comes back as 0 although it is not FALSE.
TEST_F(ClassTest, ShellAnswersComeBackAsLowWords) {
  struct Case { BOOL answer; short result; };
  const Case cases[] = {{TRUE, 1}, {FALSE, 0}, {0x00010001, 1}, {0x00020000, 0}};
  for (const Case& c : cases) {
    // Two answers per case, one for the add and one for the delete. The Hide also puts the object
    // back to not shown for the next round.
    shell->answers = {c.answer, c.answer};
    EXPECT_EQ(show(), c.result) << c.answer;
    EXPECT_EQ(hide(), c.result) << c.answer;
  }
}

// The state follows the request and not the answer: after a refused add the second Show still
// sends a modify.
TEST_F(ClassTest, RefusedAddStillCountsAsShown) {
  shell->answers = {FALSE, FALSE};
  EXPECT_EQ(show(), 0);
  EXPECT_EQ(show(), 0);
  EXPECT_EQ(messages(), (std::vector<DWORD>{NIM_ADD, NIM_MODIFY}));
}

// Hide sends its delete without looking at the state, and a refused delete leaves the object not
// shown, so the next Show adds.
TEST_F(ClassTest, HideOnANewObjectStillDeletes) {
  shell->answers = {FALSE};
  EXPECT_EQ(hide(), 0);
  show();
  EXPECT_EQ(messages(), (std::vector<DWORD>{NIM_DELETE, NIM_ADD}));
}

TEST_F(ClassTest, ReleaseWithoutHideSendsNoDelete) {
  show();
  // Drops the last reference. The hidden window goes with the object, but the shell is not told to
  // remove the icon; that takes a Hide beforehand.
  tray.reset();
  EXPECT_EQ(messages(), (std::vector<DWORD>{NIM_ADD}));
  EXPECT_FALSE(IsWindow(hwnd));
}

// Both icons use ID 1, so the window handle alone tells them apart. Each object therefore needs a
// window of its own.
TEST_F(ClassTest, TwoObjectsOwnTwoIcons) {
  ComPtr<_Perchlight> other;
  HWND otherWindow = nullptr;
  make(other, otherWindow);
  EXPECT_NE(otherWindow, hwnd);
  short r = 0;
  ASSERT_EQ(tray->Show(&r), S_OK);
  ASSERT_EQ(other->Show(&r), S_OK);
  ASSERT_EQ(shell->calls.size(), 2u);
  EXPECT_EQ(shell->calls[0].message, static_cast<DWORD>(NIM_ADD));
  EXPECT_EQ(shell->calls[1].message, static_cast<DWORD>(NIM_ADD));  // each object has its own state
  EXPECT_EQ(shell->calls[0].hwnd(), hwnd);
  EXPECT_EQ(shell->calls[1].hwnd(), otherWindow);
  EXPECT_EQ(shell->calls[0].uID(), 1u);
  EXPECT_EQ(shell->calls[1].uID(), 1u);
}

TEST_F(ClassTest, TaskbarRestartReaddsAShownIcon) {
  // Registering the same string gives the same message number everywhere in the session, so the
  // test gets the number under which the taskbar announces itself.
  const UINT taskbarCreated = RegisterWindowMessageW(L"TaskbarCreated");
  ASSERT_NE(taskbarCreated, 0u);
  // The calls string is a small script run before the restart: S is a Show, s a Show whose add is
  // refused, H a Hide. "SH" thus sends an add and a delete and must end with nothing to re-add.
  struct Case { const char* name; std::string calls; bool readds; };
  const Case cases[] = {
      {"new object", "", false},
      {"shown", "S", true},
      {"shown after a refused add", "s", true},
      {"hidden again", "SH", false},
      {"shown, modified", "SS", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ComPtr<_Perchlight> object;
    HWND window = nullptr;
    make(object, window);
    Variant icon;
    V_VT(icon.get()) = VT_I4;
    V_I4(icon.get()) = 0x77;
    ASSERT_EQ(object->put_Icon(*icon.get()), S_OK);
    short r = 0;
    for (char k : c.calls) {
      if (k == 's') shell->answers = {FALSE};
      if (k == 'H') ASSERT_EQ(object->Hide(&r), S_OK);
      else ASSERT_EQ(object->Show(&r), S_OK);
    }
    // Drops what the script logged, so that only the reaction to the restart is counted.
    // SendMessageW returns after the window has handled the message, so the re-add is already in
    // the log by then.
    shell->calls.clear();
    SendMessageW(window, taskbarCreated, 0, 0);
    if (c.readds) {
      ASSERT_EQ(shell->calls.size(), 1u);
      EXPECT_EQ(shell->calls[0].message, static_cast<DWORD>(NIM_ADD));
      EXPECT_EQ(shell->calls[0].hwnd(), window);
      EXPECT_EQ(shell->calls[0].icon(), 0x77u);
      EXPECT_EQ(shell->calls[0].tip(), showTip(L"Tooltip"));
      // Still counted as shown: the next Show modifies.
      shell->calls.clear();
      ASSERT_EQ(object->Show(&r), S_OK);
      EXPECT_EQ(messages(), std::vector<DWORD>{NIM_MODIFY});
    } else {
      EXPECT_TRUE(shell->calls.empty());
    }
  }
}

TEST_F(ClassTest, ReportsBecomeEvents) {
  auto sink = RecordingSink::make();
  ASSERT_NE(advise(tray.get(), sink.get()), 0u);
  // The low word of lParam selects the event: 0x201 to 0x206 give 1 to 6, and the values just
  // outside that range give none. For 0x00400201 the low word is 0x201, hence event 1.
  struct Case { WPARAM wParam; LPARAM lParam; DISPID event; };  // event 0: none
  const Case cases[] = {
      {1, 0x201, 1}, {1, 0x202, 2}, {1, 0x203, 3}, {1, 0x204, 4}, {1, 0x205, 5}, {1, 0x206, 6},
      {1, 0x200, 0}, {1, 0x207, 0}, {1, 0x208, 0}, {1, 0x209, 0},
      // wParam (the icon ID) has no influence, nor has the high word.
      {0, 0x203, 3}, {7, 0x203, 3}, {1, 0x00400201, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "lParam 0x" << std::hex << c.lParam << " wParam " << c.wParam);
    sink->heard.clear();
    EXPECT_EQ(SendMessageW(hwnd, WM_MOUSEMOVE, c.wParam, c.lParam), 0);
    if (c.event) {
      EXPECT_EQ(sink->heard, std::vector<DISPID>{c.event});
    } else {
      EXPECT_TRUE(sink->heard.empty());
    }
  }
  // Posted reports arrive through the message loop in the same way.
  sink->heard.clear();
  // Posted messages wait in the thread's queue until the loop below dispatches them; the events
  // must then arrive in posting order.
  PostMessageW(hwnd, WM_MOUSEMOVE, 1, 0x201);
  PostMessageW(hwnd, WM_MOUSEMOVE, 1, 0x202);
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  EXPECT_EQ(sink->heard, (std::vector<DISPID>{1, 2}));
}

TEST_F(ClassTest, SubscriberMayReleaseTheObjectWhileHandling) {
  auto sink = RecordingSink::make();
  ASSERT_NE(advise(tray.get(), sink.get()), 0u);
  auto late = RecordingSink::make();
  ASSERT_NE(advise(tray.get(), late.get()), 0u);
  // detach gives up the pointer without releasing it, so the reference passes to the sink, which
  // releases it inside its first event. The object must stay alive until late has been called as
  // well.
  sink->releaseOnEvent = tray.detach();  // the sink now holds the only reference
  SendMessageW(hwnd, WM_MOUSEMOVE, 1, 0x203);
  EXPECT_EQ(sink->heard, std::vector<DISPID>{3});
  EXPECT_EQ(late->heard, std::vector<DISPID>{3});  // everyone hears it before the object goes
  EXPECT_FALSE(IsWindow(hwnd));
  // Back to the test's own reference: the object gave up both subscriptions when it went.
  EXPECT_EQ(sink->refs(), 1u);
  EXPECT_EQ(late->refs(), 1u);
}

TEST_F(ClassTest, EventsGoToSubscribersInTurn) {
  std::vector<ComPtr<RecordingSink>> sinks;
  for (int i = 0; i < 3; ++i) {
    sinks.push_back(RecordingSink::make());
    ASSERT_NE(advise(tray.get(), sinks.back().get()), 0u);
  }
  SendMessageW(hwnd, WM_MOUSEMOVE, 1, 0x206);
  for (auto& s : sinks) EXPECT_EQ(s->heard, std::vector<DISPID>{6});
}

TEST_F(ClassTest, SubscriptionsChangedDuringAnEventCountFromThatMoment) {
  // One subscriber, while it handles an event, unsubscribes one sink that has not heard it
  // yet and one that has, and subscribes a newcomer. A sink whose Unadvise has returned must
  // never be called again: its owner may have torn it down.
  auto first = RecordingSink::make();
  auto heardAlready = RecordingSink::make();
  auto leaving = RecordingSink::make();
  auto staying = RecordingSink::make();
  auto newcomer = RecordingSink::make();
  DWORD heardAlreadyCookie = 0, leavingCookie = 0, newcomerCookie = 0;
  // The order of subscribing matters, as the test counts on delivery in that order: heardAlready
  // is called before first, leaving and staying after it.
  ASSERT_NE(heardAlreadyCookie = advise(tray.get(), heardAlready.get()), 0u);
  ASSERT_NE(advise(tray.get(), first.get()), 0u);
  ASSERT_NE(leavingCookie = advise(tray.get(), leaving.get()), 0u);
  ASSERT_NE(advise(tray.get(), staying.get()), 0u);
  bool leftAlready = false;
  leaving->onEvent = [&](DISPID) { EXPECT_FALSE(leftAlready) << "called after its Unadvise returned"; };
  first->onEvent = [&](DISPID event) {
    // The changes belong to the first event only. Without this check the second event, DISPID 1,
    // would unsubscribe the same cookies again.
    if (event != DISPID_leftBtnDblClick) return;
    EXPECT_EQ(unadvise(tray.get(), leavingCookie), S_OK);
    leftAlready = true;
    EXPECT_EQ(unadvise(tray.get(), heardAlreadyCookie), S_OK);
    newcomerCookie = advise(tray.get(), newcomer.get());
    EXPECT_NE(newcomerCookie, 0u);
  };

  SendMessageW(hwnd, WM_MOUSEMOVE, 1, 0x203);
  EXPECT_EQ(heardAlready->heard, std::vector<DISPID>{3});
  EXPECT_EQ(first->heard, std::vector<DISPID>{3});
  EXPECT_TRUE(leaving->heard.empty());
  EXPECT_EQ(staying->heard, std::vector<DISPID>{3});
  EXPECT_TRUE(newcomer->heard.empty());  // it came after the event was raised

  SendMessageW(hwnd, WM_MOUSEMOVE, 1, 0x201);
  EXPECT_EQ(heardAlready->heard, std::vector<DISPID>{3});
  EXPECT_EQ(first->heard, (std::vector<DISPID>{3, 1}));
  EXPECT_TRUE(leaving->heard.empty());
  EXPECT_EQ(staying->heard, (std::vector<DISPID>{3, 1}));
  EXPECT_EQ(newcomer->heard, std::vector<DISPID>{1});

  // The ones that left hold no reference of the object's any more.
  EXPECT_EQ(leaving->refs(), 1u);
  EXPECT_EQ(heardAlready->refs(), 1u);
  // One reference is the test's and the other belongs to the subscription that is still open.
  EXPECT_EQ(newcomer->refs(), 2u);
}

TEST_F(ClassTest, ShowAndHideByNameThroughIDispatch) {
  // The embedded type library routes each name to its vtable slot: the shell sees exactly the
  // request of the method that was named.
  struct Case { const wchar_t* name; DWORD request; BOOL answer; short result; };
  // The rows build on each other through the object's state: the first Show adds, the second
  // therefore modifies, and Hide deletes. Reordering them would change the expected requests.
  const Case cases[] = {{L"Show", NIM_ADD, TRUE, 1}, {L"Show", NIM_MODIFY, FALSE, 0}, {L"Hide", NIM_DELETE, TRUE, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "request " << c.request);
    DISPID id = DISPID_UNKNOWN;
    LPOLESTR names[] = {const_cast<LPOLESTR>(c.name)};
    ASSERT_EQ(tray->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id), S_OK);
    shell->calls.clear();
    shell->answers = {c.answer};
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    Variant result;
    ASSERT_EQ(tray->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &none, result.get(), nullptr, nullptr),
              S_OK);
    EXPECT_EQ(messages(), std::vector<DWORD>{c.request});
    // The method's short result must arrive as VT_I2 in the result variant, holding the low word
    // of the queued answer.
    ASSERT_EQ(V_VT(result.get()), VT_I2);
    EXPECT_EQ(V_I2(result.get()), c.result);
  }
}

}  // namespace
