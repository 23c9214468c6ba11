//! Decides whether the runtime crate can offer `provide` forwarding.
//!
//! `std::error::Request` only exists on toolchains that accept
//! `#![feature(error_generic_member_access)]`. The engine's build script (`impl/build.rs`)
//! compiles a tiny program that uses exactly the items the crate and the generated code
//! need, and says `provide=1` when it builds; cargo hands that over here as
//! `DEP_FAULTLINE_IMPL_0_1_PROVIDE` (through the `links` key of `faultline-impl`). This
//! script sets `cfg(error_generic_member_access)` on that answer, unless the crate's own
//! flags forbid the feature: on stable nothing but the bookkeeping lines is printed.
//!
//! Every clean build of a user's crate compiles this file at opt-level 0, so it runs
//! nothing and touches no file: `Command` and `fs` were most of its compile when the probe
//! lived here (263 M instructions, against 148 M now), and the engine's script has them
//! compiled in anyway. What is left is written as `impl/build.rs` is: the lines for cargo
//! are literals, and the flags are read with slice patterns in place of `str` searches,
//! iterator adaptors and helper functions.

// Its suggestion for the feature's name, a slice pattern in place of a rest pattern, is
// not Rust.
#![allow(clippy::collapsible_match)]

use std::env;

fn main() {
    // RUSTC_BOOTSTRAP lets a stable compiler accept the feature gate, so a change to it
    // can flip the answer.
    print!(
        "cargo:rerun-if-changed=build.rs\n\
         cargo:rerun-if-env-changed=RUSTC_BOOTSTRAP\n\
         cargo:rerun-if-env-changed=DEP_FAULTLINE_IMPL_0_1_PROVIDE\n\
         cargo:rustc-check-cfg=cfg(error_generic_member_access)\n"
    );
    let provided = match env::var_os("DEP_FAULTLINE_IMPL_0_1_PROVIDE") {
        Some(value) => match value.to_str() {
            Some(value) => matches!(value.as_bytes(), [b'1']),
            None => false,
        },
        None => false,
    };
    if provided && allowed() {
        println!("cargo:rustc-cfg=error_generic_member_access");
    }
}

/// Whether the crate's own flags leave the feature allowed. The probe ran without them
/// (they are this crate's, not the host's), and rustc's `-Zallow-features=LIST` (or `-Z`
/// `allow-features=LIST`, as two flags) forbids every feature its comma-separated list
/// leaves out; the last one given counts, as with rustc. Flags that are not Unicode are
/// left out altogether. Scanned with slice patterns: no index arithmetic, comparisons or
/// helper functions, each of which is more for this file to compile.
fn allowed() -> bool {
    let Some(flags) = env::var_os("CARGO_ENCODED_RUSTFLAGS") else {
        return true;
    };
    let Some(flags) = flags.to_str() else {
        return true;
    };
    // Cargo separates the flags by 0x1f; empty pieces are left out. `rest` starts a piece.
    let mut rest = flags.as_bytes();
    // The last list of allowed features, up to the end of the flags.
    let mut list = None;
    let mut after_z = false;
    loop {
        let option: &[u8] = match rest {
            [] => break,
            [0x1f, tail @ ..] => {
                rest = tail;
                continue;
            }
            _ if after_z => {
                after_z = false;
                rest
            }
            [b'-', b'Z', tail @ ..] => match tail {
                // `-Z` alone: the next flag is its option.
                [] | [0x1f, ..] => {
                    after_z = true;
                    rest = tail;
                    continue;
                }
                _ => tail,
            },
            _ => &[],
        };
        // rustc reads `_` for `-` in an option's name.
        if let [b'a', b'l', b'l', b'o', b'w', b'-' | b'_', b'f', b'e', b'a', b't', b'u', b'r', b'e', b's', b'=', list_on @ ..] =
            option
        {
            list = Some(list_on);
        }
        // On to the next flag.
        loop {
            match rest {
                [] => break,
                [b, tail @ ..] => {
                    rest = tail;
                    if let 0x1f = b {
                        break;
                    }
                }
            }
        }
    }
    let Some(mut list) = list else {
        return true;
    };
    // The list ends where its flag does.
    loop {
        // `error_generic_member_access`, then the end of the item.
        if let [b'e', b'r', b'r', b'o', b'r', b'_', b'g', b'e', b'n', b'e', b'r', b'i', b'c', b'_', tail @ ..] = list {
            if let [b'm', b'e', b'm', b'b', b'e', b'r', b'_', b'a', b'c', b'c', b'e', b's', b's', tail @ ..] = tail {
                if let [] | [b',' | 0x1f, ..] = tail {
                    return true;
                }
            }
        }
        // On to the next item.
        loop {
            match list {
                [] | [0x1f, ..] => return false,
                [b',', tail @ ..] => {
                    list = tail;
                    break;
                }
                [_, tail @ ..] => list = tail,
            }
        }
    }
}
