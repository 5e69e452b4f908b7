// SPDX-License-Identifier: MIT
// Headers only; the library needs one source.
