/*
 * Counts the build, load and unload events and hands each event to the callback a test has set;
 * with none set, queryClose and cancel fall back to the base form's handler.
 */
#pragma once
// A form whose design and event handlers a test fills in.
#include <functional>

#include "toolkit/Controls.h"
#include "toolkit/Forms.h"

namespace nw::test {

class TestForm : public tk::Form {
 public:
  TestForm() {
    d.caption = L"Toolkit test";
    d.width = 4800;
    d.height = 3600;
    d.border = tk::FormDesign::Border::FixedSingle;
    d.startUp = tk::FormDesign::StartUp::Manual;
    d.left = 1500;
    d.top = 1500;
  }
  // Unloads while this class still exists: once the base destructor runs, calls no longer reach
  // these overrides.
  ~TestForm() override { Unload(); }

  tk::FormDesign d;
  std::function<void()> build, load, unload, queryClose, cancel;
  int builds = 0, loads = 0, unloads = 0;

 protected:
  tk::FormDesign design() override { return d; }
  void createControls() override {
    ++builds;
    if (build) build();
  }
  void Form_Load() override {
    ++loads;
    if (load) load();
  }
  void Form_Unload() override {
    ++unloads;
    if (unload) unload();
  }
  void Form_QueryClose() override {
    if (queryClose) queryClose();
    else tk::Form::Form_QueryClose();
  }
  void Form_Cancel() override {
    if (cancel) cancel();
    else tk::Form::Form_Cancel();
  }
};

}  // namespace nw::test
