// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Batch.h"

#include "cli/Explain.h"
#include "cli/FastPath.h"
#include "cli/NameEdge.h"

#include <memory>
#include <optional>

namespace VelmarinCli {

namespace {

// The --explain report of each row, prepared whole before the record starts.
class TCompanionExplainer final : public TBatchExplainer {
public:
    void Prepare(std::string_view prenomUtf8, std::string_view nomUtf8) override {
        explanation_.reset();
        // Held through a pointer: this large object is built only for the explanation.
        explanation_ = std::make_unique<TCompanionExplanation>(prenomUtf8, nomUtf8, stopSignal);
    }
    bool Write(bool json, const TWriteFn& deliver) override {
        UUtil::TSink sink(deliver, kExplanationBlock);
        if (json)
            WriteExplanationJson(*explanation_, sink);
        else
            WriteExplanationText(*explanation_, sink);
        explanation_.reset();
        return !sink.Failed();
    }

private:
    std::unique_ptr<TCompanionExplanation> explanation_;
};

} // namespace

TBatchResult RunBatch(const TReadFn& read, const TWriteFn& out, const TWriteFn& err,
                      const TBatchOptions& options) {
    std::optional<TFastPath> fast;
    if (options.fastPath && !options.explain && options.format != TBatchFormat::Csv)
        fast.emplace(options.format);
    TCompanionExplainer explainer;
    TBatchHost host;
    host.coreName = CoreName;
    host.fastPath = fast ? &*fast : nullptr;
    host.explainer = &explainer;
    return UUtil::RunBatch(read, out, err, options, host);
}

} // namespace VelmarinCli
