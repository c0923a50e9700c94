// The sample layer every interactive engine program shares, above the
// application base: the engine-drawn cursor, the UI with its output log,
// camera navigation (flying and orbiting, switched by the user) and the
// loading of shader parsers and libraries. The game's application derives
// from it and keeps its data and the order of its virtual operations.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/app/ni_application.h"
#include "engine/app/ni_cursor.h"
#include "engine/app/ui/ni_navigation_controller.h"
#include "engine/app/ui/ni_ui_group.h"
#include "engine/core/ni_render_frame.h"

class NiShaderLibrary;

// Draws its cursors in list order.
class NiCursorRenderClick : public NiRenderClick {
 public:
  void AppendCursor(NiCursor* cursor) { m_kCursors.AddTail(cursor); }
  void RemoveAllCursors() { m_kCursors.RemoveAll(); }
  uint32_t GetCursorCount() const { return m_kCursors.GetSize(); }
  uint32_t GetNumObjectsDrawn() const override { return m_uiNumObjectsDrawn; }
  float GetCullTime() const override { return 0.0f; }
  float GetRenderTime() const override { return m_fRenderTime; }
  void PerformRendering(uint32_t frameID) override;

 private:
  NiRefList<NiCursor> m_kCursors;
  uint32_t m_uiNumObjectsDrawn = 0;
  float m_fRenderTime = 0.0f;
};
using NiCursorRenderClickPtr = NiPointer<NiCursorRenderClick>;

class NiSample : public NiApplication {
 public:
  // (renderer, directory count, directories, recurse, out library) -> success
  using ShaderLibraryLoader = bool (*)(NiRenderer* renderer, int count, char* directories[],
                                       bool recurse, NiShaderLibrary** library);
  // (directory, recurse) -> shaders parsed
  using ShaderParser = uint32_t (*)(const char* directory, bool recurse);

  enum SampleNameIndex {
    kUIManagerStepName,
    kUIManagerClickName,
    kCursorStepName,
    kCursorClickName,
    kSampleNameCount
  };

  NiSample(const char* caption, uint32_t width, uint32_t height, bool useRenderFrame = false,
           uint32_t menu = 0, uint32_t paneCount = 0, uint32_t bitDepth = 0);
  ~NiSample() override;

  bool Initialize() override;
  void Terminate() override;
  void UpdateFrame() override;
  void EndUpdate() override;
  void RenderFrame() override;
  bool OnWindowMessage(const plat::Message&) override { return false; }
  // The application's frame, then the UI manager step and the cursor step.
  bool CreateFrame() override;
  bool CreateInputSystem() override;

  // The operations this layer adds, in their table order.
  virtual bool CreateCursor();
  virtual bool CreateUISystem();
  virtual bool CreateNavigationControllers();
  virtual bool SetNavigationTarget(NiAVObject* target, NiAVObject* reference, const NiPoint3& up,
                                   float scale);
  virtual bool CreateLogWindow();
  virtual bool FinishUISetup();
  virtual bool CreateShaderSystem();
  virtual bool RunShaderParsers(const char* directory);
  virtual bool LoadShaderLibraries(uint32_t count, const char* const directories[]);
  virtual bool RegisterShaderParsers() { return true; }
  virtual bool RegisterShaderLibraries() { return true; }
  virtual void RenderUIAndCursor();
  virtual void SetUIEnabled(bool enabled) { m_bUIEnabled = enabled; }
  virtual bool GetUIEnabled() const { return m_bUIEnabled; }
  virtual void CycleNavigationController();
  virtual void ShowNavigationControllerType(NiNavigationController* controller);

  // The UI member slots' receivers: an empty one, then the help toggle (the
  // other two are CycleNavigationController and QuitApplication).
  void DoNothing(uint8_t) {}
  void ToggleNavigationHelp();

  // The output log: lines in order, joined into the log label's text (each
  // followed by a line feed but the last; at most 1,023 characters, the
  // rest cut off).
  int32_t AddLogLine(const char* text);
  bool SetLogLine(uint32_t index, const char* text);
  void RebuildLog();
  const std::string& GetLogText() const { return m_kLogText; }
  const std::string& GetLogLine(uint32_t index) const { return m_kLogLines.at(index); }
  int32_t GetTotalLogLength() const { return m_iTotalLogLength; }
  static constexpr uint32_t kLogTextCapacity = 1024;

  void AddShaderLibraryLoader(ShaderLibraryLoader loader) { m_kLibraryLoaders.push_back(loader); }
  void AddShaderParser(ShaderParser parser) { m_kParsers.push_back(parser); }
  uint32_t GetShaderLibraryLoaderCount() const { return uint32_t(m_kLibraryLoaders.size()); }
  uint32_t GetShaderParserCount() const { return uint32_t(m_kParsers.size()); }

  const NiFixedString& GetSampleName(int which) const { return m_akSampleNames[which]; }
  NiCursorRenderClick* GetCursorClick() const { return m_spCursorClick; }
  NiCursor* GetCursor() const { return m_spCursor; }
  // Where the cursor starts when the pointer's place cannot be asked.
  static constexpr int32_t kCursorStartX = 320, kCursorStartY = 240;
  uint32_t GetLogLineCount() const { return m_uiLogLineCount; }
  uint32_t GetLogLineTotal() const { return uint32_t(m_kLogLines.size()); }
  int32_t GetNavigationLine() const { return m_iNavigationLine; }
  float GetNavigationScale() const { return m_fNavigationScale; }
  bool GetNavigationHelpShown() const { return m_bNavigationHelpShown; }
  NiUILabel* GetLogLabel() const { return m_spLogLabel; }
  NiUILabel* GetFrameRateLabel() const { return m_spFrameRateLabel; }
  NiFlyNavigationController* GetFlyController() const { return m_spFlyController; }
  NiOrbitNavigationController* GetOrbitController() const { return m_spOrbitController; }

  // The system pointer's display counter: shown while it is 0 or more.
  static int32_t ShowSystemCursor(bool show);
  static int32_t GetSystemCursorCounter();

 protected:
  NiUIMemberSlot1<NiSample, uint8_t> m_kUISlot1;
  NiUIMemberSlot0<NiSample> m_kUISlot2, m_kUISlot3, m_kUISlot4;
  NiPointer<NiOrbitNavigationController> m_spOrbitController;
  NiPointer<NiFlyNavigationController> m_spFlyController;
  uint32_t m_uiLogLineCount = 3;
  float m_fUIElementWidth = 0.0f, m_fUIElementHeight = 0.0f;
  float m_fTitleHeight = 0.0f, m_fLeftMargin = 0.0f, m_fTopOffset = 0.0f;
  float m_fLogWindowEndX = 0.0f, m_fLogWindowEndY = 0.0f;
  NiUILabelPtr m_spLogLabel;
  std::vector<std::string> m_kLogLines;
  std::string m_kLogText;
  int32_t m_iTotalLogLength = 0;
  int32_t m_iNavigationLine = -1;
  NiUILabelPtr m_spFrameRateLabel;
  bool m_bNavigationHelpShown = false;
  std::vector<NiUIGroup*> m_kHelpGroups;
  NiCursorPtr m_spCursor;
  NiCursorRenderClickPtr m_spCursorClick;
  float m_afNavigationSettings[3] = {0.0f, 0.0f, 1.0f};
  float m_fNavigationScale = 300.0f;
  std::vector<ShaderLibraryLoader> m_kLibraryLoaders;
  std::vector<ShaderParser> m_kParsers;
  uint32_t m_uiCurrentLoader = 0;
  NiFixedString m_akSampleNames[kSampleNameCount];
  bool m_bUIEnabled = true;

 private:
  static uint32_t RunParserCallback(const char* name, NiRenderer* renderer, const char* directory,
                                    bool recurse);
  static bool LibraryCallback(const char* name, NiRenderer* renderer, int count,
                              char* directories[], bool recurse, NiShaderLibrary** library);
  static void MessageWrapper(const char* text, const char* caption, void* extra);
};

void ResetEngineSampleState();
