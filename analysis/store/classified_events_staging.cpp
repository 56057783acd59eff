// Staged writing of a results store: each transaction's rows built in an in-memory copy of the
// tables on a staging thread, then copied into the file by whole records on the writing thread.
// Building a record from some forty values took most of the one writing thread's time; copying
// a built record takes a small part of it, and the building is shared by several threads.
#include <exception>

#include "analysis/store/classified_event_rows.h"
#include "analysis/store/classified_events_in_jet_db.h"

namespace orvane {

namespace rc = resultColumns;

void ClassifiedEventsInJetDB::startStaging() {
  // Attaching is refused inside a transaction: the one the constructor began is still empty. A
  // transaction reads each slot once, and holds at most this many images.
  commit();
  const auto slotCount = static_cast<std::size_t>((kCommitInterval + kImageEvents - 1) / kImageEvents);
  stagedRows_ = std::make_unique<ado::StagedRowsCopier>(*connection, slotCount);
  begin();
  for (std::size_t k = 0; k < kStagingThreads; ++k) {
    auto stager = std::make_unique<Stager>();
    stager->copy = ado::openStagingCopy(*connection, {mainTable, seqTable, aspectsTable});
    stager->main = std::make_unique<TableRows>(stager->copy, mainTable, *columns_, rawNames_, true);
    stager->seq = std::make_unique<TableRows>(stager->copy, seqTable, *columns_, rawNames_, false);
    stager->aspects = makeAspectsRows(stager->copy, aspectsTable);
    stager->targets.reset(new RowTargets{*stager->copy, *stager->main, *stager->seq, *stager->aspects, {}});
    Stager& self = *stager;
    stager->queue = std::make_unique<WriteBehindQueue<std::unique_ptr<PendingBatch>>>(
        kWaitingBatches, [this, &self](std::unique_ptr<PendingBatch>& batch) { stageBatch(self, *batch); });
    stagers_.push_back(std::move(stager));
  }
  copier_ = std::make_unique<WriteBehindQueue<std::shared_ptr<StagedImage>>>(
      kWaitingImages, [this](std::shared_ptr<StagedImage>& staged) { copyImage(*staged); });
}

double ClassifiedEventsInJetDB::stagingCpuSeconds() const noexcept {
  double seconds = 0;
  for (const auto& stager : stagers_) seconds += stager->queue->writingCpuSeconds();
  return seconds;
}

void ClassifiedEventsInJetDB::startImage() {
  // Nothing is being written: the file says which identity comes next.
  if (!idsKnown_) nextEventId_ = ado::nextAutoincrementKey(*connection, mainTable), idsKnown_ = true;
  openImage_ = std::make_shared<StagedImage>();
  openImage_->firstId = nextEventId_;
  imageStarted_ = false;
  copier_->handIn(openImage_);
}

void ClassifiedEventsInJetDB::handInStaged(Cut cut) {
  // A failure of the copying reaches the caller at its next batch, not only at the next image.
  copier_->rethrowFailure();
  const bool hasEvents = filling_ && filling_->used > 0;
  if (!openImage_ && !hasEvents) {
    // The last image ended without its transaction: the writing thread commits after it.
    if (cut == Cut::Transaction && transactionEvents_ > 0) {
      auto commitOnly = std::make_shared<StagedImage>();
      commitOnly->endsTransaction = true;
      commitOnly->finished();
      transactionEvents_ = 0;
      copier_->handIn(std::move(commitOnly));
    }
    return;
  }
  if (!openImage_) startImage();
  if (!filling_) filling_ = spareBatch();
  PendingBatch& batch = *filling_;
  batch.image = openImage_;
  batch.startsImage = !imageStarted_;
  batch.endsImage = cut != Cut::None;
  imageStarted_ = true;
  openImage_->events += batch.used;
  openImage_->endsTransaction = cut == Cut::Transaction;
  nextEventId_ += static_cast<std::int64_t>(batch.used);
  Stager& stager = *stagers_[imageNumber_ % stagers_.size()];
  if (cut != Cut::None) {
    openImage_.reset();
    imageEvents_ = 0;
    ++imageNumber_;
  }
  if (cut == Cut::Transaction) transactionEvents_ = 0;
  stager.queue->handIn(std::move(filling_));
}

void ClassifiedEventsInJetDB::drainStaged() {
  handInBatch(Cut::Transaction);
  for (const auto& stager : stagers_) stager->queue->drain();
  copier_->drain();
  // Whoever uses the connection next may add rows of their own.
  idsKnown_ = false;
}

void ClassifiedEventsInJetDB::stopWriting() noexcept {
  writer_.reset();
  // The staging threads build what was handed to them, then the writing thread copies it.
  stagers_.clear();
  if (openImage_) {
    // Its last batch was never handed on (a failure on the way): nothing of it is copied.
    openImage_->finished();
    openImage_.reset();
  }
  copier_.reset();
}

void ClassifiedEventsInJetDB::stageBatch(Stager& stager, PendingBatch& batch) {
  StagedImage& staged = *batch.image;
  if (!staged.failure) {
    try {
      if (batch.startsImage)
        ado::restartStaging(*stager.copy, {mainTable, seqTable, aspectsTable}, mainTable, staged.firstId);
      if (batch.used > 0) writeEvents(*stager.targets, batch.events.data(), batch.used);
    } catch (...) {
      staged.failure = std::current_exception();
    }
  }
  batch.used = 0;
  const std::shared_ptr<StagedImage> keep = std::move(batch.image);
  if (!batch.endsImage) return;
  try {
    staged.built = ado::takeStagingImage(*stager.copy);
  } catch (...) {
    if (!staged.failure) staged.failure = std::current_exception();
  }
  staged.finished();
}

void ClassifiedEventsInJetDB::copyImage(StagedImage& staged) {
  staged.waitUntilFinished();
  if (staged.built.bytes) {
    // The file's transaction reads each slot it was given until it ends.
    if (slotsUsed_ == stagedRows_->slotCount()) commit(), begin();
    const std::size_t slot = slotsUsed_++;
    stagedRows_->load(slot, std::move(staged.built));
    copyEvents(slot, staged);
  }
  if (staged.endsTransaction) commit(), begin();
  if (staged.failure) std::rethrow_exception(staged.failure);
}

void ClassifiedEventsInJetDB::copyEvents(std::size_t slot, const StagedImage& staged) {
  const std::wstring* const tables[] = {&mainTable, &seqTable, &aspectsTable};
  writeAllOrOneByOne(
      *connection, staged.events,
      [&] {
        for (const std::wstring* table : tables) stagedRows_->copyAll(slot, *table);
      },
      [&](std::size_t k) {
        for (const std::wstring* table : tables)
          stagedRows_->copyWhere(slot, *table, rc::kEventId, staged.firstId + static_cast<std::int64_t>(k));
      });
}

}  // namespace orvane
