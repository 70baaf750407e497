#include "app/status_log.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>
#include <deque>
#include <functional>
#include <vector>

#include "app/widget_text.h"
#include "base/gbk.h"

namespace pagewick {

namespace {

// The view keeps paragraphs, not bytes: every break form of the collected
// text (LF CR from the line-break marker, CR LF and lone LF or CR from the
// pages) becomes one paragraph break.
QString WithParagraphBreaks(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c == u'\n' || c == u'\r') {
      const QChar partner = c == u'\n' ? u'\r' : u'\n';
      if (i + 1 < text.size() && text[i + 1] == partner) ++i;
      out += QChar::ParagraphSeparator;
    } else {
      out += c;
    }
  }
  return out;
}

bool IsBreak(char c) { return c == '\n' || c == '\r'; }

// Where the part of `text` that goes in now may end: at or after `size`
// when the text is longer, never inside a double-byte character and never
// behind a CR or LF (a CR LF pair must not be split), so that each part
// shows exactly as its share of the whole text would. `text` starts on a
// character boundary.
size_t PartEnd(std::string_view text, size_t size) {
  if (text.size() <= size) return text.size();
  size = std::max<size_t>(size, 1);
  // A byte below 0x40 is neither a lead nor a trail byte: a character of its
  // own, so a part may end behind it. Pages are full of them ("<", " ", "/").
  for (size_t i = size; i < text.size() && i < size + 4096; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i - 1]);
    if (c < 0x40 && !IsBreak(static_cast<char>(c))) return i;
  }
  size_t i = 0;
  auto step = [&] {
    const unsigned char trail = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
    const bool pair = IsGbkLeadByte(static_cast<unsigned char>(text[i])) && trail >= 0x40 &&
                      trail != 0x7F && trail != 0xFF;
    i += pair ? 2 : 1;
  };
  while (i < text.size() && i < size) step();
  while (i < text.size() && IsBreak(text[i - 1])) step();
  return i;
}

// Time the event loop leaves to one round of slices.
constexpr int kFeedBudgetMs = 40;

// How far past kBlockChars a run without breaks may go looking for markup
// to be cut behind.
constexpr int kSoftReach = 256;

}  // namespace

// What the view still has to take: lines in slices, in order.
class LogFeed : public QObject {
 public:
  explicit LogFeed(LogView* view)
      : QObject(view), view_(view), refresh_(new QTimer(this)), feed_(new QTimer(this)) {
    // Whole page sources pass through the log; keeping each added line as an
    // undo step would hold every one of them in memory again.
    view_->setUndoRedoEnabled(false);
    refresh_->setSingleShot(true);
    refresh_->setInterval(StatusLog::kRefreshMs);
    connect(refresh_, &QTimer::timeout, this, [this] {
      QAbstractTextDocumentLayout* layout = view_->document()->documentLayout();
      layout->blockSignals(false);
      emit layout->documentSizeChanged(layout->documentSize());
      QTextCursor end(view_->document());
      end.movePosition(QTextCursor::End);
      view_->setTextCursor(end);
      view_->setUpdatesEnabled(true);
      view_->verticalScrollBar()->setValue(view_->verticalScrollBar()->maximum());
    });
    feed_->setSingleShot(true);
    feed_->setInterval(0);
    connect(feed_, &QTimer::timeout, this, &LogFeed::FeedSome);
  }

  bool Loading() const { return !slices_.empty(); }

  void AddStoredLine(std::string* place, std::string text) {
    // A handler that ran inside the one storing now may have left its text
    // in this place, still going in: what is left of it must outlive the
    // place's new value.
    const char* from = place->data();
    const char* to = from + place->size();
    const std::less<const char*> before;
    for (Slice& slice : slices_) {
      if (!slice.stored.empty() && !before(slice.stored.data(), from) &&
          before(slice.stored.data(), to)) {
        slice.bytes.assign(slice.stored);
        slice.stored = slice.bytes;
      }
    }
    *place = std::move(text);
    const std::string& stored = *place;
    if (stored.size() <= StatusLog::kSliceBytes) {
      AddLine(stored);
      return;
    }
    // The place keeps the text as it is until the log is cleared or stores
    // into it again, so it is read where it stands as it goes in: no copy,
    // and user input is never held back for one.
    const bool was_loading = StartLoading();
    slices_.push_back(Slice{std::string(), stored, true, true, true});
    if (!was_loading) feed_->start();
  }

  void AddOwnedLine(std::string text) {
    if (text.size() <= StatusLog::kSliceBytes) {
      AddLine(text);
      return;
    }
    const bool was_loading = StartLoading();
    // The slice holds the text and reads it as a stored one; a long string
    // keeps its buffer when moved, and the queue never moves its slices.
    Slice& slice =
        slices_.emplace_back(Slice{std::move(text), std::string_view(), true, true, true});
    slice.stored = slice.bytes;
    if (!was_loading) feed_->start();
  }

  void Clear() {
    if (Loading()) Finish();
    view_->clear();
  }

  void AddLine(std::string_view text) {
    if (!Loading() && text.size() <= StatusLog::kSliceBytes) {
      Insert(text, true, true, false);
      return;
    }
    const bool was_loading = StartLoading();
    // Plain copies now, cut where characters allow only as they go in; each
    // is freed as soon as it is in. Fresh memory for hundreds of megabytes
    // takes seconds on a busy machine, so the window is served between
    // copies; user input waits meanwhile, since a handler it started could
    // change or free the text being copied.
    const bool packed = text.size() > StatusLog::kSliceBytes;
    QElapsedTimer clock;
    clock.start();
    for (size_t from = 0; from == 0 || from < text.size(); from += StatusLog::kSliceBytes) {
      const size_t size = std::min(StatusLog::kSliceBytes, text.size() - from);
      slices_.push_back(Slice{std::string(text.substr(from, size)), std::string_view(),
                              from == 0, from + size == text.size(), packed});
      if (clock.elapsed() >= kFeedBudgetMs) {
        copying_ = true;
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        copying_ = false;
        clock.restart();
      }
    }
    if (!was_loading) feed_->start();
  }

 private:
  struct Slice {
    std::string bytes;        // a copy, or an owned text that `stored` reads
    std::string_view stored;  // what is left of a text read in place
    bool first;               // of its line
    bool last;
    bool packed;              // the line is huge: it goes in packed blocks
  };

  // Makes the view read-only for the queue; returns whether it already was
  // loading.
  bool StartLoading() {
    if (Loading()) return true;
    read_only_ = view_->isReadOnly();
    view_->setReadOnly(true);
    return false;
  }

  // Appends `piece` of a huge line to *out in packed blocks; the offsets in
  // *out of the soft breaks it makes go to *soft. Breaks never end a piece
  // but its line's last (the cuts keep CR LF pairs whole). A break that
  // ends the line ends its block, as it would when the line is small.
  void Pack(const QString& piece, bool last, QString* out, std::vector<qsizetype>* soft) {
    for (qsizetype i = 0; i < piece.size(); ++i) {
      const QChar c = piece[i];
      if (c == u'\n' || c == u'\r') {
        const QChar partner = c == u'\n' ? u'\r' : u'\n';
        if (i + 1 < piece.size() && piece[i + 1] == partner) ++i;
        if (block_chars_ >= StatusLog::kBlockChars || (last && i + 1 == piece.size())) {
          *out += QChar::ParagraphSeparator;
          block_chars_ = 0;
        } else {
          *out += QChar::LineSeparator;
          ++block_chars_;
        }
        run_chars_ = 0;
        continue;
      }
      // A run without breaks (minified HTML) is cut preferably behind
      // markup, so that no word is split on the screen, but only a short
      // way on.
      if (run_chars_ >= StatusLog::kBlockChars && !c.isLowSurrogate() &&
          (after_markup_ || run_chars_ >= StatusLog::kBlockChars + kSoftReach)) {
        soft->push_back(out->size());
        *out += QChar::ParagraphSeparator;
        block_chars_ = 0;
        run_chars_ = 0;
      }
      *out += c;
      ++block_chars_;
      ++run_chars_;
      after_markup_ = c.unicode() < 0x40;
    }
  }

  // Puts a piece of a line at the end of the view. The line's first piece
  // decides where its break goes, by the rule of AddLine; its last piece
  // puts the break behind it when that is the place. These two breaks end
  // blocks in a packed line too, so an empty last block still means that
  // the view ends with a line break.
  void Insert(std::string_view bytes, bool first, bool last, bool packed) {
    QTextDocument* doc = view_->document();
    if (first) {
      break_behind_ = doc->lastBlock().text().isEmpty();
      block_chars_ = 0;
      run_chars_ = 0;
      after_markup_ = false;
    }
    QString piece;
    std::vector<qsizetype> soft;
    if (first && !break_behind_) piece += QChar::ParagraphSeparator;
    if (packed) {
      const QString text = ToWidgetText(bytes);
      piece.reserve(piece.size() + text.size() + text.size() / StatusLog::kBlockChars + 2);
      Pack(text, last, &piece, &soft);
    } else {
      piece += WithParagraphBreaks(ToWidgetText(bytes));
    }
    if (last && break_behind_) piece += QChar::ParagraphSeparator;
    if (!refresh_->isActive()) {
      // A download adds a line per chapter. The view would fit its scroll
      // bar to each, laying out the new line at once; it does so once per
      // refresh instead, when it is drawn again anyway.
      view_->setUpdatesEnabled(false);
      doc->documentLayout()->blockSignals(true);
      refresh_->start();
    }
    const int at = doc->characterCount() - 1;
    const int state = doc->lastBlock().userState();
    // Inside an edit block a cursor does not work out its column, which
    // would lay out the whole block it stands in.
    QTextCursor cursor(doc);
    cursor.beginEditBlock();
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(piece);
    cursor.endEditBlock();
    if (soft.empty() && state == -1) return;
    // The block the piece was appended to keeps its mark, the blocks it
    // begins get theirs, whichever of them the document made new.
    QTextBlock block = doc->findBlock(at);
    block.setUserState(state);
    auto next_soft = soft.begin();
    for (block = block.next(); block.isValid(); block = block.next()) {
      const qsizetype start = block.position() - at - 1;  // where its break is in the piece
      while (next_soft != soft.end() && *next_soft < start) ++next_soft;
      block.setUserState(next_soft != soft.end() && *next_soft == start ? LogView::kSoftBreak
                                                                          : -1);
    }
  }

  void FeedSome() {
    if (copying_) {
      // A line is still being copied: its last slice is not there yet.
      feed_->start();
      return;
    }
    QElapsedTimer clock;
    clock.start();
    while (Loading() && clock.elapsed() < kFeedBudgetMs) {
      Slice& slice = slices_.front();
      if (!slice.stored.empty()) {
        const size_t part = PartEnd(slice.stored, StatusLog::kSliceBytes);
        const bool last = part == slice.stored.size();
        Insert(slice.stored.substr(0, part), slice.first, last && slice.last, slice.packed);
        slice.stored.remove_prefix(part);
        slice.first = false;
        if (last) slices_.pop_front();
        continue;
      }
      size_t end = slice.bytes.size();
      if (!slice.last) {
        // Cut near the end of this copy; the few bytes behind the cut go
        // in with the next one.
        end = PartEnd(slice.bytes, slice.bytes.size() - std::min<size_t>(slice.bytes.size(), 8192));
        if (end == slice.bytes.size()) {
          // No safe cut in this copy (a long run of breaks): join the next.
          Slice& next = slices_[1];
          next.bytes.insert(0, slice.bytes);
          next.first = slice.first;
          slices_.pop_front();
          continue;
        }
      }
      Insert(std::string_view(slice.bytes).substr(0, end), slice.first, slice.last, slice.packed);
      if (!slice.last) slices_[1].bytes.insert(0, slice.bytes, end, std::string::npos);
      slices_.pop_front();
    }
    if (Loading()) {
      feed_->start();
    } else {
      Finish();
    }
  }

  void Finish() {
    slices_.clear();
    feed_->stop();
    view_->setReadOnly(read_only_);
  }

  LogView* view_;
  QTimer* refresh_;
  QTimer* feed_;
  std::deque<Slice> slices_;
  bool break_behind_ = true;  // of the line being put in
  int block_chars_ = 0;       // in the last block of a packed line so far
  int run_chars_ = 0;         // since its last break, soft ones included
  bool after_markup_ = false;  // its last character is below 0x40
  bool read_only_ = false;    // the view's own setting while it loads
  bool copying_ = false;      // AddLine serves the window while it copies
};

std::string LogStamp(std::time_t moment) {
  std::tm local{};
  localtime_r(&moment, &local);
  char buffer[32];
  std::strftime(buffer, sizeof(buffer), "%Y-%m-%d %H:%M:%S : ", &local);
  return buffer;
}

std::string LogStamp() { return LogStamp(std::time(nullptr)); }

StatusLog::StatusLog(LogView* view) : feed_(new LogFeed(view)) {}

void StatusLog::Clear() { feed_->Clear(); }

void StatusLog::AddLine(std::string_view text) { feed_->AddLine(text); }

void StatusLog::AddStoredLine(std::string* place, std::string text) {
  feed_->AddStoredLine(place, std::move(text));
}

void StatusLog::AddOwnedLine(std::string text) { feed_->AddOwnedLine(std::move(text)); }

void StatusLog::Log(std::string_view message) {
  AddLine(LogStamp() + std::string(message));
}

bool StatusLog::Loading() const { return feed_->Loading(); }

}  // namespace pagewick
