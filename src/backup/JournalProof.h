#pragma once

#include "BackupManifest.h"
#include "StoreSnapshot.h"

namespace dvk {

// The journal head an archive's manifest carries for a file, held against the
// journal of the file's copy: an archive proves the journal it carries.
namespace journalProof {

// The head the copy proves goes into the manifest; none for a copy without a
// journal, or whose chain does not hold (the break stays in the copy for the
// check of the journal to tell).
void record(BackupManifest::File &file, const StoreSnapshot::CopyJournal &journal);
// Whether the manifest carries a head to hold the copy to (archives made before do not).
bool carriesHead(const BackupManifest::File &file);
// What differs between the copy's journal and the manifest's head, naming the
// file; empty when they agree or the manifest carries none.
QString mismatch(const BackupManifest::File &file, const StoreSnapshot::CopyJournal &journal);

} // namespace journalProof
} // namespace dvk
