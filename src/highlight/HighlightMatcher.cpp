/*
 * Turns one text into a token stream of text, open-scope and close-scope tokens by running a
 * grammar's modes the way highlight.js's _highlight does, and picks the best grammar when none is
 * given. Patterns compile on first use into atomic slots on the shared Mode under one global
 * mutex, and each thread matches with its own match data and JIT stack. A Highlight walks the
 * text: exec finds the next rule match of the top mode, processLexeme routes it to begin, end or
 * illegal handling, which push and pop Frames held in the request's Context and flush the mode
 * buffer through keyword or sub-language processing into the Emitter. Auto-detection runs every
 * candidate grammar, drops unusable ones, sorts by relevance with V8's algorithm and keeps the
 * first. Cancellation is polled through the atomic flag and surfaces as a thrown Cancelled.
 */
#include "highlight/HighlightMatcher.h"

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <QHash>
#include <deque>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <vector>

namespace HighlightEngine {

namespace {

// One lock for every lazy compilation of every engine; lazily takes it only while a slot is still
// empty.
std::mutex compileMutex;

// ---- Patterns ------------------------------------------------------------------------------

// A pattern that does not compile: its grammar cannot be used, the others still can.
struct PatternError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Switches the calling thread to a locale and back.
class ThreadLocale {
public:
    // uselocale returns the thread's previous locale; a null locale (newlocale failed) leaves the
    // thread untouched, and m_previous stays null so the destructor restores nothing.
    explicit ThreadLocale(locale_t locale) : m_previous(locale ? uselocale(locale) : locale_t(0)) {}
    ~ThreadLocale() {
        if (m_previous) uselocale(m_previous);
    }
    ThreadLocale(const ThreadLocale&) = delete;
    ThreadLocale& operator=(const ThreadLocale&) = delete;

private:
    locale_t m_previous;
};

// End patterns are compiled anchored so they can only match at the position searched. On failure
// this throws PatternError carrying the language name, the error offset and PCRE2's message; run
// catches it and turns that grammar's output plain.
Code* compile(const Engine& engine, const QString& source, const LanguageData& language,
              bool anchored) {
    // With this option a back reference to a group that took no part matches empty, as in
    // JavaScript, rather than failing.
    uint32_t options = PCRE2_MATCH_UNSET_BACKREF;
    if (language.caseInsensitive) options |= PCRE2_CASELESS;
    if (language.unicode) options |= PCRE2_UTF | PCRE2_MATCH_INVALID_UTF;
    if (anchored) options |= PCRE2_ANCHORED;
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    Code* code = nullptr;
    {
        // PCRE2 folds the names of Unicode properties with the C library's tolower(), which
        // follows the thread's locale: under a Turkish one "I" stays "I", and \p{XID_Start}
        // names no property. Compiled under the C locale, a pattern means the same to every
        // user.
        const ThreadLocale cLocale(engine.cLocale.get());
        code =
            pcre2_compile_16(reinterpret_cast<PCRE2_SPTR16>(source.utf16()),
                             PCRE2_SIZE(source.size()), options, &errorCode, &errorOffset, nullptr);
    }
    if (!code) {
        PCRE2_UCHAR16 message[256];
        pcre2_get_error_message_16(errorCode, message, 256);
        throw PatternError(QStringLiteral("a pattern of %1 does not compile at %2: %3")
                               .arg(language.name)
                               .arg(errorOffset)
                               .arg(QString::fromUtf16(reinterpret_cast<const char16_t*>(message)))
                               .toStdString());
    }
    // The JIT result is not checked: pcre2_match runs the interpreter for code that has no JIT
    // data.
    pcre2_jit_compile_16(code, PCRE2_JIT_COMPLETE);
    return code;
}

// Double-checked creation: the acquire load returns a published value without locking; otherwise
// the slot is read again under compileMutex so two racing threads build once, and the release
// store publishes the finished object. If make throws, the slot stays empty and the next caller
// tries again.
template <class T, class Make> T* lazily(std::atomic<T*>& slot, Make make) {
    T* value = slot.load(std::memory_order_acquire);
    if (value) return value;
    std::lock_guard lock(compileMutex);
    value = slot.load(std::memory_order_relaxed);
    if (!value) {
        value = make();
        slot.store(value, std::memory_order_release);
    }
    return value;
}

// highlight.js's _rewriteBackreferences: each rule in a group of its own, its back
// references moved by the groups before it. The exporter writes back references as \g{n}.
QString joinRules(const Engine& engine, const Mode& mode, int from, Matcher& matcher) {
    // Builds "(p0)|(p1)|..." from rule `from` on; group is the next outer group number. Example:
    // two rules with one group each get wrapping groups 1 and 3, and a \g{1} in the second becomes
    // \g{4}, its inner group.
    QString out;
    int group = 1;
    // Slot 0 stands for the whole match, which belongs to no rule.
    matcher.ruleOfGroup = {-1};
    for (qsizetype r = from; r < mode.rules.size(); ++r) {
        const Pattern& pattern = engine.patterns[size_t(mode.rules[r].pattern)];
        if (r > from) out += u'|';
        out += u'(';
        const QString& s = pattern.source;
        for (qsizetype i = 0; i < s.size(); ++i) {
            // Plain characters and a backslash that ends the pattern are copied unchanged.
            if (s[i] != u'\\' || i + 1 >= s.size()) {
                out += s[i];
                continue;
            }
            if (s[i + 1] == u'g' && i + 2 < s.size() && s[i + 2] == u'{') {
                const qsizetype close = s.indexOf(u'}', i + 3);
                const int n = QStringView(s).mid(i + 3, close - i - 3).toInt();
                out += QStringLiteral("\\g{%1}").arg(n + group);
                i = close;
                continue;
            }
            // Any other escape is copied as a pair, so an escaped backslash followed by g{ is
            // never taken for a back reference.
            out += s[i];
            out += s[i + 1];
            ++i;
        }
        out += u')';
        matcher.firstGroup.append(group);
        matcher.ruleOfGroup.append(int(r));
        // Inner groups get -1 so execMatcher skips them when working out which rule matched.
        for (int g = 0; g < pattern.groups; ++g)
            matcher.ruleOfGroup.append(-1);
        group += pattern.groups + 1;
    }
    return out;
}

const Matcher* matcherOf(const Engine& engine, const LanguageData& language, const Mode& mode,
                         int from) {
    // Every resume position past the last rule shares one slot, so the matchers array is indexed
    // up to rules.size().
    if (from > mode.rules.size()) from = int(mode.rules.size());
    return lazily(mode.matchers[size_t(from)], [&] {
        auto matcher = std::make_unique<Matcher>();
        // At the end of the rules the matcher has no code, and search then reports no match.
        if (from < mode.rules.size())
            matcher->code =
                compile(engine, joinRules(engine, mode, from, *matcher), language, false);
        return matcher.release();
    });
}

// One thread's match data and JIT stack.
struct MatchSpace {
    // Match data sized by forGroups, one context and one JIT stack, all owned and freed by this
    // object.
    pcre2_match_data_16* data = nullptr;
    pcre2_match_context_16* context = nullptr;
    pcre2_jit_stack_16* stack = nullptr;
    uint32_t pairs = 0;

    MatchSpace() {
        context = pcre2_match_context_create_16(nullptr);
        // The JIT stack starts at 32 KiB and may grow to 4 MiB; being assigned to the context, it
        // serves every match on this thread.
        stack = pcre2_jit_stack_create_16(32 * 1024, 4 * 1024 * 1024, nullptr);
        pcre2_jit_stack_assign_16(context, nullptr, stack);
    }
    ~MatchSpace() {
        pcre2_match_data_free_16(data);
        pcre2_jit_stack_free_16(stack);
        pcre2_match_context_free_16(context);
    }
    // Grows only when a pattern needs more pairs than held, to at least 64, so most searches reuse
    // one block; 70 groups make 71 pairs.
    pcre2_match_data_16* forGroups(uint32_t groups) {
        if (groups + 1 > pairs) {
            pcre2_match_data_free_16(data);
            pairs = std::max<uint32_t>(groups + 1, 64);
            data = pcre2_match_data_create_16(pairs, nullptr);
        }
        return data;
    }
};

MatchSpace& matchSpace() {
    // Each thread gets its own space on its first search, freed at thread exit, so concurrent
    // highlights share no match data.
    thread_local MatchSpace space;
    return space;
}

// What a grammar's patterns run over. JavaScript reads a lone surrogate as one character of
// its own (of the surrogate category, which no pattern of ours names), while PCRE2 in UTF mode
// matches nothing at all at one, so a string or a tag name would end there. For Unicode
// grammars each lone surrogate stands in as a private-use character: one code unit too, so
// every offset stays, and as foreign to the patterns (the exporter refuses a Unicode pattern
// that could tell the two apart). Other grammars match code units, as JavaScript does without
// the u flag.
QString matchSubject(const QString& text, bool unicode) {
    // Non-Unicode grammars see the text as it is.
    if (!unicode) return text;
    QString subject = text;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text[i];
        if (!c.isSurrogate()) continue;
        // A well-formed pair is skipped whole.
        if (c.isHighSurrogate() && i + 1 < size && text[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        // A lone high surrogate 0xD800–0xDBFF lands in 0xE000–0xE3FF and a lone low one in
        // 0xE400–0xE7FF; 0xDC05 becomes 0xE405.
        subject[i] = QChar(char16_t(0xe000 + (c.unicode() - 0xd800)));
    }
    return subject;
}

// Runs a pattern from `start`; returns the ovector or nothing. Offsets are UTF-16 units.
const PCRE2_SIZE* search(Code* code, QStringView subject, qsizetype start, uint32_t groups) {
    // A start past the end, or a matcher with no code, gives no match.
    if (!code || start > subject.size()) return nullptr;
    MatchSpace& space = matchSpace();
    pcre2_match_data_16* data = space.forGroups(groups);
    const int rc =
        pcre2_match_16(code, reinterpret_cast<PCRE2_SPTR16>(subject.utf16()),
                       PCRE2_SIZE(subject.size()), PCRE2_SIZE(start), 0, data, space.context);
    // Any negative code, a plain miss or an error such as an exhausted JIT stack, reads as no
    // match. The returned ovector belongs to this thread's match data and is overwritten by its
    // next search.
    if (rc < 0) return nullptr;
    return pcre2_get_ovector_pointer_16(data);
}

// ---- One highlight (highlight.js's _highlight) ---------------------------------------------

struct Frame {
    // Frames live in the Context's deque, whose elements keep their addresses as more are pushed,
    // so parent links and stored continuations stay valid for the whole request.
    int mode;
    Frame* parent;
};

// A match of a mode's matcher, trimmed to the rule that matched, as highlight.js sees it.
struct Match {
    // Offset of the match in the code; rule is the absolute index in the mode's rules, position
    // its index relative to the matcher's first rule.
    qsizetype index = 0;
    int rule = -1;
    int position = 0;
    // Group 0 is the whole match; then the rule's own groups. -1 start: not set.
    QList<std::pair<qsizetype, qsizetype>> groups;

    qsizetype length() const { return groups[0].second - groups[0].first; }
    // Nothing for a group past the rule's own groups or one that did not take part.
    std::optional<QString> group(const QString& input, int n) const {
        if (n >= groups.size() || groups[n].first < 0) return std::nullopt;
        return input.mid(groups[n].first, groups[n].second - groups[n].first);
    }
};

// depth counts scopes opened and not yet closed; a surplus close adds nothing.
struct Emitter {
    QList<Token> tokens;
    int depth = 0;

    void addText(const QString& text) {
        if (text.isEmpty()) return;
        // Adjacent text merges into one token.
        if (!tokens.isEmpty() && tokens.last().kind == Token::Text)
            tokens.last().text += text;
        else
            tokens.append(Token{Token::Text, text});
    }
    void open(const QString& scope) {
        tokens.append(Token{Token::Open, scope});
        ++depth;
    }
    void close() {
        if (depth == 0) return;
        tokens.append(Token{Token::Close, {}});
        --depth;
    }
    void closeAll() {
        while (depth > 0)
            close();
    }
    // Closes whatever the sub-run left open, and wraps its tokens in a "language:" scope when it
    // has a name.
    void addSublanguage(const Emitter& sub, const QString& name) {
        if (!name.isEmpty()) tokens.append(Token{Token::Open, QStringLiteral("language:") + name});
        tokens.append(sub.tokens);
        for (int i = 0; i < sub.depth; ++i)
            tokens.append(Token{Token::Close, {}});
        if (!name.isEmpty()) tokens.append(Token{Token::Close, {}});
    }
};

struct Result {
    QString language;
    double relevance = 0;
    // Illegal or failed: the value is the plain code, the emitter holds what was done.
    bool plainValue = false;
    Emitter emitter;
    // The mode stack where the run stopped, kept as the continuation for the next piece of the
    // same sub-language; null after an illegal lexeme or a pattern error, so that next piece
    // starts fresh.
    Frame* top = nullptr;
    // Why the grammar could not be used at all (a pattern that does not compile); the
    // emitter then holds the code as plain text.
    QString failure;
};

// Shared by every nested and candidate run of one request; frames holds all their Frames until the
// request ends.
struct Context {
    Engine& engine;
    const std::atomic<bool>* cancel;
    std::deque<Frame> frames;

    void checkCancelled() const {
        // Nothing in this file catches Cancelled, so it unwinds to the caller of highlight or
        // highlightAuto.
        if (cancel && cancel->load(std::memory_order_relaxed)) throw Cancelled{};
    }
};

Result highlightAutoIn(Context& context, const QString& code, const QStringList* subset);

// Thrown when an illegal rule matches and illegals are not ignored.
struct IllegalLexeme {};
// Thrown when the iteration count far outruns the progress made through the text.
struct LoopError {};

// The characters JavaScript's \s matches, which jsxTagOpening skips.
bool isJsSpace(QChar c) {
    const char16_t u = c.unicode();
    return u == 9 || u == 10 || u == 11 || u == 12 || u == 13 || u == 32 || u == 0xa0 ||
           u == 0x1680 || (u >= 0x2000 && u <= 0x200a) || u == 0x2028 || u == 0x2029 ||
           u == 0x202f || u == 0x205f || u == 0x3000 || u == 0xfeff;
}

// One run of one grammar over one text; it keeps a reference to the code, which must outlive it.
class Highlight {
public:
    Highlight(Context& context, const QString& languageName, const LanguageData& language,
              const QString& code, bool ignoreIllegals)
        : m_context(context), m_engine(context.engine), m_name(languageName), m_language(language),
          m_code(code), m_subject(matchSubject(code, language.unicode)),
          m_ignoreIllegals(ignoreIllegals), m_regexIndex(language.modes.size(), 0),
          m_beginMatch(language.modes.size()) {}

    // A continuation resumes a previous piece of the same sub-language from its frame and reopens
    // its scopes; without one, a root frame for mode 0 is pushed.
    Result run(Frame* continuation) {
        Result result;
        result.language = m_name;
        if (continuation) {
            m_top = continuation;
        } else {
            m_context.frames.push_back({0, nullptr});
            m_top = &m_context.frames.back();
        }
        processContinuations();
        qsizetype index = 0;
        int iterations = 0;
        bool resume = false;
        try {
            for (;;) {
                ++iterations;
                // Polled every 64 iterations to keep the check cheap.
                if ((iterations & 63) == 0) m_context.checkCancelled();
                // After an ignored begin match, resume keeps the top mode's regexIndex so the next
                // search continues past that rule; otherwise the search restarts at rule 0.
                if (resume)
                    resume = false;
                else
                    m_regexIndex[size_t(m_top->mode)] = 0;
                std::optional<Match> match = exec(index);
                if (!match) break;
                const QStringView before = QStringView(m_code).mid(index, match->index - index);
                // processed may be 0 (returnBegin, returnEnd, an ignored match), so the next
                // search starts at the same index; regexIndex and the empty-end guard in
                // processLexeme keep that from repeating forever.
                const qsizetype processed = processLexeme(before, &*match, iterations, resume);
                index = match->index + processed;
            }
            // Text after the last match goes into the buffer and is flushed.
            processLexeme(index < m_code.size() ? QStringView(m_code).mid(index) : QStringView(),
                          nullptr, iterations, resume);
            m_emitter.closeAll();
            result.relevance = m_relevance;
            result.top = m_top;
        } catch (const IllegalLexeme&) {
            result.relevance = 0;
            result.plainValue = true;
        } catch (const LoopError&) {
            result.relevance = 0;
            result.plainValue = true;
            result.top = m_top;
        } catch (const PatternError& error) {
            result.relevance = 0;
            result.plainValue = true;
            result.failure = QString::fromStdString(error.what());
            // The partial emitter is dropped so the output is the whole code as one text token.
            m_emitter = {};
            m_emitter.addText(m_code);
        }
        result.emitter = std::move(m_emitter);
        return result;
    }

private:
    const Mode& mode(int id) const { return *m_language.modes[size_t(id)]; }

    // highlight.js's ResumableMultiRegex.exec at lastIndex = index.
    std::optional<Match> exec(qsizetype index) {
        // regexIndex is a reference, so the changes below persist for the top mode.
        const Mode& top = mode(m_top->mode);
        int& regexIndex = m_regexIndex[size_t(m_top->mode)];
        std::optional<Match> result = execMatcher(top, regexIndex, index);
        if (regexIndex != 0) {
            // A resumed search counts only if it matches exactly at index; otherwise all rules are
            // searched again from one unit later.
            if (!(result && result->index == index)) result = execMatcher(top, 0, index + 1);
        }
        if (result) {
            // Example: resuming at rule 2 with a match at relative position 1 sets regexIndex to
            // 4; reaching beginCount wraps it to 0.
            regexIndex += result->position + 1;
            if (regexIndex == top.beginCount) regexIndex = 0;
        }
        return result;
    }

    std::optional<Match> execMatcher(const Mode& top, int from, qsizetype index) {
        if (from >= top.rules.size()) return std::nullopt;
        const Matcher* matcher = matcherOf(m_engine, m_language, top, from);
        // ruleOfGroup holds one slot per capture group plus slot 0.
        const uint32_t groups = uint32_t(matcher->ruleOfGroup.size() - 1);
        const PCRE2_SIZE* ov = search(matcher->code, m_subject, index, groups);
        if (!ov) return std::nullopt;
        Match match;
        match.index = qsizetype(ov[0]);
        // Only the alternative that matched has its wrapping group set, so the first set group
        // with a rule is the match; its wrapping group becomes groups[0], spanning the whole
        // match.
        for (qsizetype g = 1; g < matcher->ruleOfGroup.size(); ++g) {
            if (ov[2 * g] == PCRE2_UNSET) continue;
            const int rule = matcher->ruleOfGroup[g];
            if (rule < 0) continue;
            match.rule = rule;
            match.position = rule - from;
            const int ruleGroups = m_engine.patterns[size_t(top.rules[rule].pattern)].groups;
            for (qsizetype k = g; k <= g + ruleGroups; ++k) {
                if (ov[2 * k] == PCRE2_UNSET)
                    match.groups.append({-1, -1});
                else
                    match.groups.append({qsizetype(ov[2 * k]), qsizetype(ov[2 * k + 1])});
            }
            break;
        }
        if (match.rule < 0) return std::nullopt;
        return match;
    }

    // Without a keyword table the buffer goes out as text. Otherwise the keyword pattern scans the
    // buffer; words not in the table collect in buf, which is flushed before each keyword so text
    // and keywords stay in order.
    void processKeywords() {
        const Mode& top = mode(m_top->mode);
        if (top.keywords < 0) {
            m_emitter.addText(m_modeBuffer);
            return;
        }
        const auto& keywords = m_engine.keywordTables[size_t(top.keywords)];
        Code* re = lazily(top.keywordRe, [&] {
            return compile(m_engine, m_engine.patterns[size_t(top.keywordPattern)].source,
                           m_language, false);
        });
        const uint32_t groups = uint32_t(m_engine.patterns[size_t(top.keywordPattern)].groups);
        qsizetype lastIndex = 0;
        QString buf;
        const QString buffer = m_modeBuffer;
        const QString subject = matchSubject(buffer, m_language.unicode);
        for (;;) {
            const PCRE2_SIZE* ov = search(re, subject, lastIndex, groups);
            if (!ov) break;
            const qsizetype start = qsizetype(ov[0]), end = qsizetype(ov[1]);
            buf += QStringView(buffer).mid(lastIndex, start - lastIndex);
            const QString matched = buffer.mid(start, end - start);
            // Case-insensitive grammars look words up lowercased but emit them as written.
            const QString word = m_language.caseInsensitive ? matched.toLower() : matched;
            auto it = keywords.constFind(word);
            if (it != keywords.cend()) {
                m_emitter.addText(buf);
                buf.clear();
                // Counts are per run and per word, so a keyword of relevance 1 seen nine times
                // adds 7.
                int& hits = m_keywordHits[word];
                ++hits;
                if (hits <= 7) m_relevance += it->relevance;
                // Scopes starting with an underscore count toward relevance but are emitted as
                // plain text.
                if (it->scope.startsWith(u'_'))
                    buf += matched;
                else
                    emitKeyword(matched, m_language.alias(it->scope));
            } else {
                buf += matched;
            }
            // A keyword pattern never matches empty; were one to, step on rather than spin.
            lastIndex = end > start ? end : end + 1;
            // Past the end no further search can match.
            if (lastIndex > buffer.size()) break;
        }
        if (lastIndex < buffer.size()) buf += QStringView(buffer).mid(lastIndex);
        m_emitter.addText(buf);
    }

    // A named sub-language runs a nested Highlight over the buffer with illegals ignored, resuming
    // from the continuation left by its previous piece; otherwise the buffer is auto-detected
    // among the listed languages, or all when the list is empty.
    void processSubLanguage() {
        if (m_modeBuffer.isEmpty()) return;
        const Mode& top = mode(m_top->mode);
        Result result;
        if (top.subLanguageIsName) {
            const QString& name = top.subLanguages.first();
            // Checked against byName so only a language's own name is accepted here, not an alias.
            const LanguageData* sub =
                m_engine.byName.contains(name) ? m_engine.language(name) : nullptr;
            if (!sub) {
                m_emitter.addText(m_modeBuffer);
                return;
            }
            Highlight nested(m_context, name, *sub, m_modeBuffer, true);
            result = nested.run(m_continuations.value(name, nullptr));
            // Stored even for a failed run; a null top makes the next piece start fresh.
            m_continuations.insert(name, result.top);
            if (!result.failure.isEmpty()) {
                // A grammar that cannot be used leaves its part of the text plain.
                m_engine.reportOnce(result.failure);
                m_emitter.addText(m_modeBuffer);
                return;
            }
        } else {
            result = highlightAutoIn(m_context, m_modeBuffer,
                                     top.subLanguages.isEmpty() ? nullptr : &top.subLanguages);
        }
        // The sub-result's relevance counts only inside a mode of positive relevance.
        if (mode(m_top->mode).relevance > 0) m_relevance += result.relevance;
        m_emitter.addSublanguage(result.emitter, result.language);
    }

    void processBuffer() {
        if (mode(m_top->mode).hasSubLanguage)
            processSubLanguage();
        else
            processKeywords();
        m_modeBuffer.clear();
    }

    // An unset group (nullopt) still opens and closes its scope, as highlight.js does.
    void emitKeyword(const std::optional<QString>& keyword, const QString& scope) {
        // A set but empty group emits nothing.
        if (keyword && keyword->isEmpty()) return;
        m_emitter.open(scope);
        if (keyword) m_emitter.addText(*keyword);
        m_emitter.close();
    }

    void emitMultiClass(const MatchScope& scope, const Match& match) {
        // emit is sorted, so the loop stops at the first group past the rule's own.
        for (int i : scope.emit) {
            if (i >= match.groups.size()) break;
            const QString klass = m_language.alias(scope.names.value(i));
            const std::optional<QString> text = match.group(m_code, i);
            if (!klass.isEmpty()) {
                emitKeyword(text, klass);
            } else {
                // JavaScript would read an unset group as the word "undefined" here.
                m_modeBuffer = text ? *text
                                    : (mode(m_top->mode).keywords >= 0 ? QStringLiteral("undefined")
                                                                       : QString());
                processKeywords();
                m_modeBuffer.clear();
            }
        }
    }

    // The mode's scope opens first, then the lexeme doBeginMatch left in the buffer is wrapped in
    // the begin scope, or split by group; the new frame is pushed last.
    void startNewMode(int id, const Match& match) {
        const Mode& m = mode(id);
        if (!m.scope.isEmpty()) m_emitter.open(m_language.alias(m.scope));
        if (!m.beginScope.wrap.isEmpty()) {
            emitKeyword(m_modeBuffer, m_language.alias(m.beginScope.wrap));
            m_modeBuffer.clear();
        } else if (m.beginScope.multi) {
            emitMultiClass(m.beginScope, match);
            m_modeBuffer.clear();
        }
        m_context.frames.push_back({id, m_top});
        m_top = &m_context.frames.back();
    }

    // Whether a callback lets the match stand.
    bool callbackAccepts(Callback callback, int modeId, const Match& match) {
        switch (callback) {
        case Callback::none:
            return true;
        case Callback::precedingDot:
            return !(match.index > 0 && m_code[match.index - 1] == u'.');
        case Callback::atStart:
            return match.index == 0;
        case Callback::rememberGroup1:
            // One slot per mode id: the latest begin of that mode is what endSameAsBegin compares
            // with.
            m_beginMatch[size_t(modeId)] = match.group(m_code, 1);
            return true;
        case Callback::rememberGroup1Or2: {
            std::optional<QString> g = match.group(m_code, 1);
            if (!g || g->isEmpty()) g = match.group(m_code, 2);
            m_beginMatch[size_t(modeId)] = g;
            return true;
        }
        case Callback::endSameAsBegin:
            // Two unset groups also compare equal.
            return m_beginMatch[size_t(modeId)] == match.group(m_code, 1);
        case Callback::mathematicaSymbol:
            // Group 0, the whole match, is always set.
            return m_engine.mathematicaSymbols.contains(*match.group(m_code, 0));
        case Callback::jsxTagOpening:
            return jsxTagOpening(match);
        }
        return true;
    }

    // Rejects a tag opening followed by "<" or ",", or by optional spaces and "=", or by spaces,
    // "extends" and more spaces; one followed by ">" also needs its closing tag later. Example:
    // "<T extends X>" is rejected.
    bool jsxTagOpening(const Match& match) {
        const qsizetype after = match.index + match.length();
        const QChar next = after < m_code.size() ? m_code[after] : QChar();
        if (after < m_code.size() && (next == u'<' || next == u',')) return false;
        bool accept = true;
        if (after < m_code.size() && next == u'>') {
            const QString tag =
                QStringLiteral("</") + m_code.mid(match.index + 1, match.length() - 1);
            if (m_code.indexOf(tag, after) < 0) accept = false;
        }
        qsizetype i = after;
        while (i < m_code.size() && isJsSpace(m_code[i]))
            ++i;
        if (i < m_code.size() && m_code[i] == u'=') return false;
        // i > after requires white space before "extends".
        if (i > after && QStringView(m_code).mid(i).startsWith(u"extends")) {
            qsizetype j = i + 7;
            const qsizetype spaces = j;
            while (j < m_code.size() && isJsSpace(m_code[j]))
                ++j;
            if (j > spaces) return false;
        }
        return accept;
    }

    // highlight.js's endOfMode; nullptr for no end.
    Frame* endOfMode(Frame* frame, const Match& match) {
        // The end pattern is tried on the subject sliced at the match, and being anchored it
        // matches only exactly there. On success, and if onEnd accepts, the climb continues
        // through modes that end their parent; otherwise a mode ending with its parent asks the
        // parent.
        const Mode& m = mode(frame->mode);
        bool matched = false;
        if (m.end >= 0) {
            Code* re = lazily(m.endRe, [&] {
                return compile(m_engine, m_engine.patterns[size_t(m.end)].source, m_language, true);
            });
            matched = search(re, QStringView(m_subject).mid(match.index), 0,
                             uint32_t(m_engine.patterns[size_t(m.end)].groups)) != nullptr;
        }
        if (matched) {
            if (m.onEnd != Callback::none && !callbackAccepts(m.onEnd, frame->mode, match))
                matched = false;
            if (matched) {
                while (mode(frame->mode).endsParent && frame->parent)
                    frame = frame->parent;
                return frame;
            }
        }
        if (m.endsWithParent && frame->parent) return endOfMode(frame->parent, match);
        return nullptr;
    }

    // At regexIndex 0 one character moves into the buffer and scanning steps one unit on;
    // otherwise resume is set and nothing is consumed, so exec tries the following rules at the
    // same position.
    qsizetype doIgnore(const QString& lexeme, bool& resume) {
        if (m_regexIndex[size_t(m_top->mode)] == 0) {
            // JavaScript's lexeme[0] of an empty lexeme is undefined, which becomes text.
            m_modeBuffer += lexeme.isEmpty() ? QStringLiteral("undefined") : QString(lexeme[0]);
            return 1;
        }
        resume = true;
        return 0;
    }

    qsizetype doBeginMatch(const Match& match, bool& resume) {
        const QString lexeme = *match.group(m_code, 0);
        const Mode& top = mode(m_top->mode);
        const int id = top.rules[match.rule].mode;
        const Mode& newMode = mode(id);
        // Either callback can veto the begin, which is then ignored.
        if (!callbackAccepts(newMode.beforeBegin, id, match)) return doIgnore(lexeme, resume);
        if (!callbackAccepts(newMode.onBegin, id, match)) return doIgnore(lexeme, resume);
        // A skipped mode keeps the lexeme in the surrounding buffer; excludeBegin flushes it with
        // the outer text; otherwise the outer text is flushed and the lexeme waits for
        // startNewMode's begin scope.
        if (newMode.skip) {
            m_modeBuffer += lexeme;
        } else {
            if (newMode.excludeBegin) m_modeBuffer += lexeme;
            processBuffer();
            if (!newMode.returnBegin && !newMode.excludeBegin) m_modeBuffer = lexeme;
        }
        startNewMode(id, match);
        // returnBegin consumes nothing, so the new mode scans the lexeme again.
        return newMode.returnBegin ? 0 : lexeme.size();
    }

    std::optional<qsizetype> doEndMatch(const Match& match) {
        const QString lexeme = *match.group(m_code, 0);
        Frame* endMode = endOfMode(m_top, match);
        // No mode ends here; processLexeme then keeps the match as text.
        if (!endMode) return std::nullopt;
        const Mode& origin = mode(m_top->mode);
        if (!origin.endScope.wrap.isEmpty()) {
            processBuffer();
            emitKeyword(lexeme, origin.endScope.wrap);
        } else if (origin.endScope.multi) {
            processBuffer();
            emitMultiClass(origin.endScope, match);
        } else if (origin.skip) {
            m_modeBuffer += lexeme;
        } else {
            if (!(origin.returnEnd || origin.excludeEnd)) m_modeBuffer += lexeme;
            processBuffer();
            if (origin.excludeEnd) m_modeBuffer = lexeme;
        }
        // Pops every frame from the top up to and including endMode, closing scopes and adding
        // each mode's relevance; endOfMode only returns frames on this stack.
        do {
            const Mode& m = mode(m_top->mode);
            if (!m.scope.isEmpty()) m_emitter.close();
            if (!m.skip && !m.hasSubLanguage) m_relevance += m.relevance;
            m_top = m_top->parent;
        } while (m_top != endMode->parent);
        // A mode with starts is followed by that mode at once.
        if (mode(endMode->mode).starts >= 0) startNewMode(mode(endMode->mode).starts, match);
        return origin.returnEnd ? 0 : lexeme.size();
    }

    // Reopens the continuation's scopes, outermost first; the root frame, having no parent, adds
    // none.
    void processContinuations() {
        QStringList scopes;
        for (Frame* f = m_top; f->parent; f = f->parent) {
            const QString& scope = mode(f->mode).scope;
            if (!scope.isEmpty()) scopes.prepend(scope);
        }
        for (const QString& scope : scopes)
            m_emitter.open(scope);
    }

    // Returns how many units of the match were consumed after the text before it.
    qsizetype processLexeme(QStringView before, const Match* match, int iterations, bool& resume) {
        m_modeBuffer += before;
        if (!match) {
            processBuffer();
            return 0;
        }
        const Rule::Type type = mode(m_top->mode).rules[match->rule].type;
        const qsizetype length = match->length();
        // An empty end match right where the previous begin matched would not advance; one
        // character goes into the buffer instead.
        if (m_lastType == Rule::begin && type == Rule::end && m_lastIndex == match->index &&
            length == 0) {
            m_modeBuffer += m_code.mid(match->index, 1);
            return 1;
        }
        m_lastType = type;
        m_lastIndex = match->index;
        if (type == Rule::begin) return doBeginMatch(*match, resume);
        if (type == Rule::illegal && !m_ignoreIllegals) throw IllegalLexeme{};
        if (type == Rule::end) {
            if (auto processed = doEndMatch(*match)) return *processed;
        }
        // An empty illegal match, when illegals are ignored, adds a newline to the buffer and
        // steps one unit.
        if (type == Rule::illegal && length == 0) {
            m_modeBuffer += u'\n';
            return 1;
        }
        // Over 100000 iterations and more than three per unit of progress ends the run as a loop.
        if (iterations > 100000 && iterations > match->index * 3) throw LoopError{};
        // An end that closes no mode, or an ignored illegal, stays as text.
        m_modeBuffer += *match->group(m_code, 0);
        return length;
    }

    Context& m_context;
    Engine& m_engine;
    QString m_name;
    const LanguageData& m_language;
    const QString& m_code;
    // m_code as the patterns see it (the same length).
    const QString m_subject;
    bool m_ignoreIllegals;
    // Resume positions, one per mode id of this grammar.
    std::vector<int> m_regexIndex;
    std::vector<std::optional<QString>> m_beginMatch;
    QHash<QString, int> m_keywordHits;
    // Continuation frames by sub-language name, so each named sub-language resumes where its last
    // piece stopped.
    QHash<QString, Frame*> m_continuations;
    Emitter m_emitter;
    QString m_modeBuffer;
    double m_relevance = 0;
    Frame* m_top = nullptr;
    // Empty until the first match, so the empty-end guard cannot fire before it.
    std::optional<Rule::Type> m_lastType;
    qsizetype m_lastIndex = -1;
};

Result highlightIn(Context& context, const QString& name, const QString& code,
                   bool ignoreIllegals) {
    const LanguageData* language = context.engine.language(name);
    // An unknown name or alias throws rather than highlighting plain.
    if (!language) throw std::invalid_argument("unknown language " + name.toStdString());
    Highlight highlight(context, name, *language, code, ignoreIllegals);
    return highlight.run(nullptr);
}

// V8's sort for arrays this short (under 64): a binary insertion sort after the first run,
// which is how node orders detection candidates, inconsistent comparisons and all.
template <class T, class Compare> void v8Sort(QList<T>& a, Compare compare) {
    // compare returns a negative number when its first argument goes first. A leading strictly
    // descending run is reversed; each later element is binary-inserted after any it compares
    // equal to, so ties keep their input order.
    const qsizetype n = a.size();
    if (n < 2) return;
    qsizetype run = 2;
    const bool descending = compare(a[1], a[0]) < 0;
    for (qsizetype i = 2; i < n; ++i) {
        const int order = compare(a[i], a[i - 1]);
        if (descending ? order >= 0 : order < 0) break;
        ++run;
    }
    if (descending) std::reverse(a.begin(), a.begin() + run);
    for (qsizetype start = run; start < n; ++start) {
        qsizetype left = 0, right = start;
        T pivot = std::move(a[start]);
        while (left < right) {
            const qsizetype mid = left + ((right - left) >> 1);
            if (compare(pivot, a[mid]) < 0)
                right = mid;
            else
                left = mid + 1;
        }
        for (qsizetype p = start; p > left; --p)
            a[p] = std::move(a[p - 1]);
        a[left] = std::move(pivot);
    }
}

// A plain candidate with no language and relevance 0 comes first, so it wins when nothing scores.
// Example: relevances 0, 5, 3 sort to 5, 3, 0 and the 5 wins.
Result highlightAutoIn(Context& context, const QString& code, const QStringList* subset) {
    Engine& engine = context.engine;
    QList<Result> results;
    Result plain;
    plain.emitter.addText(code);
    results.append(std::move(plain));
    for (const QString& name : subset ? *subset : engine.order) {
        const LanguageData* language = engine.language(name);
        if (!language || language->disableAutodetect) continue;
        context.checkCancelled();
        Result result = highlightIn(context, name, code, false);
        // A grammar that cannot be used is no candidate; the others still are.
        if (!result.failure.isEmpty()) {
            engine.reportOnce(result.failure);
            continue;
        }
        results.append(std::move(result));
    }
    v8Sort(results, [&](const Result& a, const Result& b) {
        if (a.relevance != b.relevance) return b.relevance > a.relevance ? 1 : -1;
        // The plain candidate has no language and skips this test; for equal relevance a language
        // that is a superset of the other sorts after it.
        if (!a.language.isEmpty() && !b.language.isEmpty()) {
            if (engine.language(a.language)->supersetOf == b.language) return 1;
            if (engine.language(b.language)->supersetOf == a.language) return -1;
        }
        return 0;
    });
    return std::move(results.first());
}

// Plain results give the whole code as one text token, or no token for empty code.
Output outputOf(Result&& result, const QString& code) {
    Output output;
    output.language = result.language;
    output.relevance = result.relevance;
    if (result.plainValue) {
        if (!code.isEmpty()) output.tokens.append(Token{Token::Text, code});
    } else {
        output.tokens = std::move(result.emitter.tokens);
    }
    return output;
}

} // namespace

// An explicit grammar ignores illegals; an unusable grammar throws runtime_error with its failure,
// an unknown one invalid_argument, and a cancel Cancelled.
Output highlight(Engine& engine, const QString& code, const QString& grammar,
                 const std::atomic<bool>* cancel) {
    Context context{engine, cancel, {}};
    Result result = highlightIn(context, grammar, code, true);
    if (!result.failure.isEmpty()) throw std::runtime_error(result.failure.toStdString());
    return outputOf(std::move(result), code);
}

Output highlightAuto(Engine& engine, const QString& code, const std::atomic<bool>* cancel) {
    // The Context lives for this call only, so all its frames are freed when the output is
    // returned.
    Context context{engine, cancel, {}};
    return outputOf(highlightAutoIn(context, code, nullptr), code);
}

// A copy of the candidate order auto-detection walks.
QStringList registrationOrder(Engine& engine) {
    return engine.order;
}

} // namespace HighlightEngine
