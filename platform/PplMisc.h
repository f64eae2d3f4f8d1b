// Small platform utilities: the re-entrant pseudo-random generator and the byte-pair swap.
#ifndef PPL_MISC_H
#define PPL_MISC_H

#ifdef __cplusplus
extern "C" {
#endif

// Next value in 0..32767 of a linear congruential generator; the seed belongs to the caller.
int PplRand(unsigned int* seed);

// Copies count bytes with each pair swapped; for an odd count the last byte becomes 0.
void PplSwab(const void* source, void* destination, long count);

#ifdef __cplusplus
}
#endif

#endif
