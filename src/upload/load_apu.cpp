#include "upload/load_apu.h"

#include <memory>

#include "base/error.h"
#include "base/text_format.h"
#include "port/ipl_transfer.h"
#include "spc/prepare_image.h"
#include "spc/spc_reader.h"
#include "upload/game_handoff.h"

namespace kantelo {

Loader::Loader(ApuPortLibrary& port, LoadView& view, DriverHandover& driver, MainState& state, Clock& clock)
    : port_(port), view_(view), driver_(driver), state_(state), clock_(clock) {}

void Loader::LoadAPU(const std::string& strSPCFile) {
  request({strSPCFile, nullptr});
}

void Loader::LoadAPU(std::vector<std::uint8_t> bytes, const std::string& name) {
  request({name, std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes))});
}

void Loader::request(Source source) {
  if (busy_) {
    // A drop handled during a yield: starting it now would reset the APU under the running load.
    deferred_ = std::move(source);
    return;
  }
  busy_ = true;
  std::optional<Source> next = std::move(source);
  while (next) {
    deferred_.reset();
    runLoad(*next);
    next = std::move(deferred_);
  }
  busy_ = false;
}

void Loader::report(std::int32_t number, const std::string& description) {
  outcome_.error = KanteloError(number, description);
  view_.showMessage(kMessageTitle, std::to_string(number) + " - " + description);
  view_.enablebuttons(true);
}

void Loader::runLoad(const Source& source) {
  outcome_ = {};
  try {
    const std::string handover = gameIPLsequence(port_, state_, clock_);
    if (!handover.empty()) view_.setStatusText(handover);
    view_.enablebuttons(false);
    driver_.stopDriverPoll();

    // 64 KiB and more: kept off the stack, which a yield's event handlers share.
    auto image = std::make_unique<SpcImage>();
    if (source.bytes)
      ReadSPCFile(SpcFile(*source.bytes), view_, *image, state_.DSPRegs);
    else
      ReadSPCFile(pathFromText(source.path), view_, *image, state_.DSPRegs);
    // The window keeps the new file's port bytes even when the preparation finds no room.
    state_.SavedPorts = SavedPortsOf(*image);
    outcome_.game = view_.gameTag();
    const PreparedImage prepared = PrepareImage(*image, state_.DSPRegs, view_.volumeSliders());

    // A library that lacks one of the six functions fails here, before the APU has been touched,
    // and not after the whole RAM was sent.
    // The option may change during the load's yields; the load goes on the way it began.
    verifying_ = state_.verifyUpload;
    port_.bindAll();
    port_.ResetAPU();
    if (onMark) onMark(LoadMark::Reset);
    InitSPC700(port_, clock_);
    const bool fast = usesFastUpload(state_.uploadMode);
    // The shown time leaves out reading and preparing the file and the APU's reset.
    const double start = clock_.now();
    sendDspRegisters(prepared);
    if (fast) {
      sendFastRam(*image, prepared);
      sendLowRam(*image);
    } else {
      sendLowRam(*image);
      sendBulk(*image, prepared);
      sendTop(*image, prepared);
    }
    if (verifying_)
      startVerified(*image, prepared);
    else
      startStub(*image, prepared, fast ? kLowRamBytes : kBulkAndTopBytes);

    outcome_.stubAddress = prepared.StubAddress;
    hackgame(view_, driver_, state_, clock_);
    outcome_.uploadSeconds = clock_.now() - start;
    std::string status =
        "Time to Upload: " + singleText(static_cast<float>(outcome_.uploadSeconds)) + " seconds";
    if (!handover.empty()) status += ". " + handover;
    view_.setStatusText(status);
    view_.enablebuttons(true);
    // Load Previous reads a path: a song held in memory has none to give it.
    if (!source.bytes) state_.strPrevSPCFile = source.path;
    state_.runningGame = outcome_.game;
  } catch (const KanteloError& e) {
    report(e.number(), e.description());
  } catch (const std::exception& e) {
    report(kErrLoad, e.what());
  }
}

}  // namespace kantelo
