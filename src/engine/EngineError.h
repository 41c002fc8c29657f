#pragma once

#include "models/EntryKind.h"

#include <QString>

#include <cstdint>
#include <exception>
#include <string>

namespace qb {

/// The one error of the pipeline engine: what an action kind, a filter, a script run or a pipeline
/// failed at, with the details its message needs. The message is all the user ever sees of it.
class EngineError : public std::exception {
public:
    enum class Case {
        invalidPattern,
        scriptFailed,
        scriptLaunchFailed,
        scriptOutputUnreadable,
        pipelineRecursed,
        pipelineFailed,
        undoNeedsANumber,
        undoIsTooFarBack,
        undoIsNotAStep,
        notADate,
        dateFormatFailed,
        dateAlreadyHasAZone,
        unknownTimeZone,
        notADuration,
        notANumber,
        operandIsNotANumber,
        unknownOperator,
        aListIsNotOneValue,
        noSuchList,
        itemIsNotAList,
        notAnIndex,
        noSuchIndex,
        mapNeedsAFilter,
        mapHasNoSuchFilter,
        scriptTimedOut,
        markdownFailed,
        undoHasNoEntry,
        ocrHasNoEntry,
        ocrHasNoImage,
        ocrIsStillReading,
        ocrFoundNothing,
        dividedByZero,
        regexTimedOut,
        nestedTooDeep,
        resultTooLarge,
    };

    /// A pattern that does not compile, with the regular-expression engine's reason.
    [[nodiscard]] static EngineError invalidPattern(const QString& pattern, const QString& reason);
    /// A script that exited with a status other than 0, with what it wrote to standard error.
    [[nodiscard]] static EngineError scriptFailed(std::int32_t status, const QString& standardError);
    [[nodiscard]] static EngineError scriptLaunchFailed(const QString& reason);
    /// A script whose output is not in the form its action declares.
    [[nodiscard]] static EngineError scriptOutputUnreadable(ScriptOutput output);
    /// A pipeline or eval action, by keyword, that would run inside itself.
    [[nodiscard]] static EngineError pipelineRecursed(const QString& keyword);
    /// The first error message of an inner run, passed on unchanged.
    [[nodiscard]] static EngineError pipelineFailed(const QString& message);
    /// The step count as written, already trimmed.
    [[nodiscard]] static EngineError undoNeedsANumber(const QString& text);
    [[nodiscard]] static EngineError undoIsTooFarBack(const QString& label, std::int64_t count);
    [[nodiscard]] static EngineError undoIsNotAStep(const QString& keyword);
    [[nodiscard]] static EngineError notADate(const QString& text);
    [[nodiscard]] static EngineError dateFormatFailed(const QString& pattern);
    [[nodiscard]] static EngineError dateAlreadyHasAZone(const QString& text);
    [[nodiscard]] static EngineError unknownTimeZone(const QString& name);
    [[nodiscard]] static EngineError notADuration(const QString& text);
    [[nodiscard]] static EngineError notANumber(const QString& text);
    /// The operator's verb ("add", "divide by", …) and the operand as written.
    [[nodiscard]] static EngineError operandIsNotANumber(const QString& verb, const QString& operand);
    [[nodiscard]] static EngineError unknownOperator(const QString& op);
    /// The variable a list was sent to, without "$", and the list's element count.
    [[nodiscard]] static EngineError aListIsNotOneValue(const QString& name, std::int64_t count);
    /// The list name, with or without its "@".
    [[nodiscard]] static EngineError noSuchList(const QString& name);
    [[nodiscard]] static EngineError itemIsNotAList(const QString& name, std::int64_t position);
    [[nodiscard]] static EngineError notAnIndex(const QString& text);
    [[nodiscard]] static EngineError noSuchIndex(std::int64_t position, std::int64_t count);
    [[nodiscard]] static EngineError mapNeedsAFilter(const QString& keyword);
    [[nodiscard]] static EngineError mapHasNoSuchFilter(const QString& name);
    [[nodiscard]] static EngineError scriptTimedOut();
    [[nodiscard]] static EngineError markdownFailed();
    [[nodiscard]] static EngineError undoHasNoEntry();
    [[nodiscard]] static EngineError ocrHasNoEntry();
    [[nodiscard]] static EngineError ocrHasNoImage();
    [[nodiscard]] static EngineError ocrIsStillReading();
    [[nodiscard]] static EngineError ocrFoundNothing();
    [[nodiscard]] static EngineError dividedByZero();
    /// A match that ran out of its time limit (a pattern that backtracks without end).
    [[nodiscard]] static EngineError regexTimedOut();
    /// "$( … )" written inside one another deeper than `limit` levels.
    [[nodiscard]] static EngineError nestedTooDeep(std::int64_t limit);
    /// A sum whose result is beyond what the number type holds.
    [[nodiscard]] static EngineError resultTooLarge();

    /// The user's message of anything a filter throws: an engine error, a parse error or other.
    [[nodiscard]] static QString messageOf(const std::exception& error);

    [[nodiscard]] Case kind() const { return m_kind; }
    /// The message for the user, a full sentence.
    [[nodiscard]] QString errorDescription() const;
    /// The same message in UTF-8.
    [[nodiscard]] const char* what() const noexcept override { return m_utf8.c_str(); }

    friend bool operator==(const EngineError& a, const EngineError& b)
    {
        return a.m_kind == b.m_kind && a.m_text == b.m_text && a.m_detail == b.m_detail && a.m_number == b.m_number
            && a.m_count == b.m_count && a.m_output == b.m_output;
    }

private:
    EngineError(Case kind, QString text = {}, QString detail = {}, std::int64_t number = 0, std::int64_t count = 0,
                ScriptOutput output = ScriptOutput::text);

    Case m_kind;
    QString m_text;
    QString m_detail;
    std::int64_t m_number;
    std::int64_t m_count;
    ScriptOutput m_output;
    std::string m_utf8;
};

} // namespace qb
