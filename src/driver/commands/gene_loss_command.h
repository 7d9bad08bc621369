#pragma once

#include <optional>
#include <string>

#include "population/gene_loss_request.h"

struct ModelContext;

// Reads "LOCATION:(i,j,k); POP:n; GENE_TYPE:t; SUB_NUM:k,l,...; COUNT:s"
// (keys in any case, POPULATION for POP). SUB_NUM numbers join the group of
// the last GENE_TYPE before them (S when there is none). Without a LOCATION
// first the command is reported and nothing is returned. A value that is not
// a number stops the run.
std::optional<GeneLossRequest> parseGeneLoss(const std::string& value, int dimension);

// GENE_LOSS: reads the request, finds its cell, applies the loss and records
// the event.
void runGeneLoss(const std::string& value, const ModelContext& context);
