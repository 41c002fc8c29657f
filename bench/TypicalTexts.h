/*
 * Builds random text from a fixed list of common words. A caller passes its own generator, which
 * every call advances, so the same seed and the same order of calls repeat the same texts with a
 * given standard library. A word is returned at once; lines and paragraphs share a loop that adds
 * words and separators until the wanted length is reached, then cuts the rest.
 */
#pragma once

// The typical texts of a long history, shared by the benchmarks that search one: single words,
// 80-character lines and 4 KiB paragraphs, some with characters outside ASCII.
#include <QString>
#include <QStringList>

#include <random>

namespace bench {

inline const QStringList& vocabulary()
{
    // Split once, on the first call, and shared by reference afterwards. Adjacent literals join
    // without a gap, so each piece but the last needs its closing space, or two words would fuse.
    static const QStringList words = [] {
        QStringList w = QString(
            "the of and to in is it that for on was with as be at by this have from or one had not but what all "
            "were when we there can an your which their said if do will each about how up out them then she many "
            "some so these would other into has more her two like him see time could no make than first been its "
            "who now people my made over did down only way find use may water long little very after words called "
            "just where most know get through back much before go good new write our used me man too any day same "
            "right look think also around another came come work three word must because does part even place well "
            "such here take why things help put years different away again off went old number great tell men say "
            "small every found still between name should home big give air line set own under read last never us "
            "left end along while might next sound below saw something thought both few those always looked show "
            "large often together asked house world going want school important until form food keep children feet "
            "land side without boy once animals life enough took sometimes four head above kind began almost live "
            "page got earth need far hand high year mother light parts country father let night following picture "
            "being study second eyes soon times story boys since white days ever paper hard near sentence better "
            "best across during today others sure means knew its try told young miles sun ways thing whole hear "
            "example heard several change answer room sea against top turned learn point city play toward five "
            "using himself usually commit merge branch rebase config server deploy invoice meeting password token "
            "README Makefile TODO FIXME https www example com localhost QString std vector")
                            .split(u' ', Qt::SkipEmptyParts);
        return w;
    }();
    return words;
}

enum class Kind { word, line, paragraph };

/// Text of roughly `length` characters made of words, with capitals, digits and punctuation;
/// `accented` sprinkles in typographic quotes and accented letters, as pasted prose has.
inline QString makeText(std::mt19937& random, Kind kind, bool accented)
{
    const QStringList& words = vocabulary();
    // Both ends of the range are included, hence the size less one.
    std::uniform_int_distribution<int> pick(0, int(words.size()) - 1);
    std::uniform_int_distribution<int> percent(0, 99);
    // About 30 in 100 words gain a number from 0 to 99, as in "commit42", and 20 in 100 a capital,
    // drawn separately so that both can happen. The accented flag has no effect here.
    if (kind == Kind::word) {
        QString w = words[pick(random)];
        if (percent(random) < 30)
            w += QString::number(percent(random));
        if (percent(random) < 20)
            w[0] = w[0].toUpper();
        return w;
    }
    const int target = kind == Kind::line ? 80 : 4096;
    QString text;
    // Spare room for the last word and its separator, which can run past the target before the
    // cut.
    text.reserve(target + 16);
    while (text.size() < target) {
        QString w = words[pick(random)];
        // One draw decides the word's form, so the cases exclude each other: 0 to 7 capitalise it,
        // 8 and 9 replace it with a multiple of 37 up to 3663. In accented text 94 gives "café",
        // 95, 97 and 99 add quotation marks, and 96 and 98 a possessive.
        const int p = percent(random);
        if (p < 8)
            w[0] = w[0].toUpper();
        else if (p < 10)
            w = QString::number(percent(random) * 37);
        if (accented && p >= 95)
            w = p % 2 ? QString::fromUtf8("\u201c") + w + QString::fromUtf8("\u201d") : w + QString::fromUtf8("\u2019s");
        if (accented && p == 94)
            w = QString::fromUtf8("caf\u00e9");
        text += w;
        const int q = percent(random);
        // Of 100 draws, 6 end a sentence and 3 add a comma. A draw of 9 breaks the line in a
        // paragraph but gives a space in a line, which therefore stays unbroken.
        text += q < 6 ? QStringLiteral(". ") : q < 9 ? QStringLiteral(", ") : (kind == Kind::paragraph && q < 10) ? QStringLiteral("\n") : QStringLiteral(" ");
    }
    // Makes the length exact, 80 or 4096 characters, even if that cuts the last word short.
    text.truncate(target);
    return text;
}

} // namespace bench
