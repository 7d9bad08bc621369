#pragma once

#include <optional>
#include <string>

#include "population/horizontal_transfer_request.h"

struct ModelContext;

// Reads "LOCATION:(i,j,k); ACCEPTOR:a; DONOR:d; GENE_TYPE:t; SUB_NUM:k,l,...;
// P_SIZE:x; ALLELE:GREATEST:i" (keys in any case, POP_SIZE for P_SIZE).
// SUB_NUM numbers join the group of the last GENE_TYPE before them (S when
// there is none). Without a LOCATION first the command is reported and
// nothing is returned. A value that is not a number stops the run.
std::optional<TransferRequest> parseTransfer(const std::string& value, int dimension);

// HORIZONTAL_TRANSFER: the transfer in its cell, or among the registry's
// entries when the cell lies outside the active region. A new registry entry
// is given, with no organisms, to every other cell of the active region.
void runTransfer(const std::string& value, const ModelContext& context);
