#pragma once

#include "engine/PipelineContext.h"
#include "models/Entry.h"
#include "store/SecretStore.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace qb {

class AppState;

/// What a pipeline run reads of the state, and the writing of its results into the variables.
class PipelineRuns {
public:
    /// Seals a secret's plaintext, or says why it cannot.
    using Seal = std::function<Result<SealedValue, SecretStore::Failure>(const QString& plaintext)>;

    /// What storing one assignment did: the label notices show, and why nothing was stored
    /// when a secret could not be sealed.
    struct [[nodiscard]] Stored {
        /// "$name", "@name", or "@name (3 items)" after appending to a list.
        QString label;
        std::optional<SecretStore::Failure> failure = std::nullopt;

        [[nodiscard]] bool ok() const { return !failure.has_value(); }
        bool operator==(const Stored&) const = default;
    };

    explicit PipelineRuns(AppState& state)
        : m_state(state)
    {
    }

    /// A snapshot of the state for a pipeline run, with the secrets it may read.
    [[nodiscard]] pipeline::Context context() const;

    /// Writes one assignment into the variables: "> $name" replaces a text, ">> $name"
    /// appends to it, "@name" does the same with a list; a secret is sealed and replaced.
    /// A name that is empty or all numbers stores nothing.
    static Stored store(const pipeline::Assignment& assignment, std::vector<Entry>& variables,
                        const std::optional<QString>& source, const Seal& seal, const QDateTime& now);
    /// `store` into the state's variables, sealing with its vault.
    Stored store(const pipeline::Assignment& assignment, const std::optional<QString>& source = std::nullopt);

private:
    AppState& m_state;
};

} // namespace qb
