//! The derive behind `faultline`. Depend on `faultline` and write
//! `#[derive(faultline::Error)]`; this crate is its proc-macro half.
//!
//! The expansion itself is done by a C++ engine linked into this crate. This file only
//! moves tokens across: it flattens the input into one byte buffer, keeps every span in
//! a table the engine refers to by index, and rebuilds the engine's output.

use proc_macro::{Delimiter, Group, Ident, Literal, Punct, Spacing, Span, TokenStream, TokenTree};

// The engine's C ABI; `entry.hpp` declares it for C++ and says what the status and the
// buffers mean.
extern "C" {
    fn faultline_derive_error(input: *const u8, input_len: usize, output: *mut *mut u8, output_len: *mut usize) -> i32;
    fn faultline_free(buffer: *mut u8);
}

const TAG_IDENT: u8 = 0;
const TAG_PUNCT: u8 = 1;
const TAG_LITERAL: u8 = 2;
const TAG_GROUP: u8 = 3;
const TAG_END: u8 = 4;
const CALL_SITE_HYGIENE: u32 = 0x8000_0000;

/// `#[derive(Error)]`: `std::error::Error`, `Display` and `From` for a struct or enum.
///
/// # Panics
///
/// Only on an internal fault of the engine, with its message; the compiler reports it as
/// a failed derive. Misused attributes are compile errors, not panics.
#[proc_macro_derive(Error, attributes(backtrace, error, from, source))]
pub fn derive_error(input: TokenStream) -> TokenStream {
    let mut encoder = Encoder { bytes: Vec::with_capacity(4096), spans: Vec::with_capacity(256) };
    encoder.spans.push(Span::call_site());
    encoder.stream(input);
    encoder.bytes.push(TAG_END);

    let (status, output) = call_engine(&encoder.bytes);
    assert!(status == 0 || !output.is_empty(), "internal error in the faultline derive");
    assert!(status == 0, "{}", String::from_utf8_lossy(&output));
    decode(&output, &encoder.spans)
}

fn call_engine(input: &[u8]) -> (i32, Vec<u8>) {
    let mut out: *mut u8 = std::ptr::null_mut();
    let mut out_len: usize = 0;
    // SAFETY: the engine reads `input` and writes a buffer it allocated into `out`, which
    // is copied here and handed back to the engine to free. It catches every exception
    // at its boundary, so nothing unwinds across the call.
    unsafe {
        let status = faultline_derive_error(input.as_ptr(), input.len(), &mut out, &mut out_len);
        let bytes = if out.is_null() { Vec::new() } else { std::slice::from_raw_parts(out, out_len).to_vec() };
        faultline_free(out);
        (status, bytes)
    }
}

// Both directions are written for a shim that cargo's dev profile compiles unoptimised:
// every generic helper and closure is a real call there, so each token costs a handful
// of plain slice writes and reads, not a chain of them per byte.

struct Encoder {
    bytes: Vec<u8>,
    spans: Vec<Span>,
}

impl Encoder {
    fn span_index(&mut self, span: Span) -> [u8; 4] {
        let index = u32::try_from(self.spans.len()).expect("more than 4 billion tokens in one derive input");
        self.spans.push(span);
        index.to_le_bytes()
    }

    // The text as the token prints (no `String` per token), after a length patched in
    // once it is known; returns where the text starts.
    fn text(&mut self, token: &dyn std::fmt::Display) -> usize {
        let len_at = self.bytes.len();
        self.bytes.extend_from_slice(&[0; 4]);
        let start = self.bytes.len();
        use std::fmt::Write;
        write!(self, "{token}").expect("a token prints");
        let len = u32::try_from(self.bytes.len() - start).expect("a token longer than 4 GiB").to_le_bytes();
        let b = self.bytes.as_mut_slice();
        b[len_at] = len[0];
        b[len_at + 1] = len[1];
        b[len_at + 2] = len[2];
        b[len_at + 3] = len[3];
        start
    }

    // A stack of the groups being walked instead of a call per group: another macro can
    // hand over tokens nested deeper than the compiler's thread has stack for.
    fn stream(&mut self, stream: TokenStream) {
        let mut open = vec![stream.into_iter()];
        while let Some(trees) = open.last_mut() {
            let Some(tree) = trees.next() else {
                open.pop();
                if !open.is_empty() {
                    self.bytes.push(TAG_END);
                }
                continue;
            };
            match tree {
                TokenTree::Ident(ident) => {
                    let s = self.span_index(ident.span());
                    self.bytes.extend_from_slice(&[TAG_IDENT, s[0], s[1], s[2], s[3], 0]);
                    let raw_at = self.bytes.len() - 1;
                    let start = self.text(&ident);
                    // `r#name` prints with its prefix; the engine takes the name and a flag.
                    if self.bytes.len() - start > 2 && self.bytes[start] == b'r' && self.bytes[start + 1] == b'#' {
                        self.bytes.drain(start..start + 2);
                        let len = u32::try_from(self.bytes.len() - start).unwrap_or(0).to_le_bytes();
                        self.bytes[raw_at] = 1;
                        self.bytes[raw_at + 1..raw_at + 5].copy_from_slice(&len);
                    }
                }
                TokenTree::Punct(punct) => {
                    let s = self.span_index(punct.span());
                    let joint = u8::from(punct.spacing() == Spacing::Joint);
                    self.bytes.extend_from_slice(&[TAG_PUNCT, s[0], s[1], s[2], s[3], punct.as_char() as u8, joint]);
                }
                TokenTree::Literal(literal) => {
                    let s = self.span_index(literal.span());
                    self.bytes.extend_from_slice(&[TAG_LITERAL, s[0], s[1], s[2], s[3]]);
                    self.text(&literal);
                }
                TokenTree::Group(group) => {
                    let delimiter = match group.delimiter() {
                        Delimiter::Parenthesis => 0,
                        Delimiter::Brace => 1,
                        Delimiter::Bracket => 2,
                        Delimiter::None => 3,
                    };
                    let s = self.span_index(group.span());
                    let o = self.span_index(group.span_open());
                    let c = self.span_index(group.span_close());
                    self.bytes.extend_from_slice(&[
                        TAG_GROUP, delimiter, s[0], s[1], s[2], s[3], o[0], o[1], o[2], o[3], c[0], c[1], c[2], c[3],
                    ]);
                    open.push(group.stream().into_iter());
                }
            }
        }
    }
}

impl std::fmt::Write for Encoder {
    fn write_str(&mut self, s: &str) -> std::fmt::Result {
        self.bytes.extend_from_slice(s.as_bytes());
        Ok(())
    }
}

#[cold]
#[inline(never)]
fn bad_output(what: &str) -> ! {
    panic!("internal error: {what} in the engine's output")
}

#[cold]
#[inline(never)]
fn bad_literal(text: &str) -> ! {
    panic!("internal error: invalid literal `{text}` in the engine's output")
}

fn u32_at(b: &[u8], at: usize) -> u32 {
    u32::from_le_bytes([b[at], b[at + 1], b[at + 2], b[at + 3]])
}

fn span_at(b: &[u8], at: usize, spans: &[Span]) -> Span {
    let raw = u32_at(b, at);
    let index = (raw & !CALL_SITE_HYGIENE) as usize;
    if index >= spans.len() {
        bad_output("a span index out of range");
    }
    // The call site's hygiene at another token's place: resolves like generated code,
    // reports errors where the user wrote that token.
    if raw & CALL_SITE_HYGIENE != 0 {
        Span::call_site().located_at(spans[index])
    } else {
        spans[index]
    }
}

// The text of `len` bytes at `at`, checked to be in the buffer.
fn text_at(b: &[u8], at: usize, len: usize) -> &str {
    if len > b.len() - at {
        bad_output("a truncated token");
    }
    match std::str::from_utf8(&b[at..at + len]) {
        Ok(text) => text,
        Err(_) => bad_output("text that is not UTF-8"),
    }
}

// One flat list of the trees of every open group, each group's own from where it
// opened: a group ends by splitting its trees off in one piece. Iterative, so deeply
// nested output cannot exhaust the stack.
fn decode(b: &[u8], spans: &[Span]) -> TokenStream {
    let mut trees: Vec<TokenTree> = Vec::with_capacity(256);
    let mut open: Vec<(usize, Delimiter, Span)> = Vec::new();
    let mut at = 0;
    loop {
        if at >= b.len() {
            bad_output("a truncated token");
        }
        let tag = b[at];
        // The fixed part of each token, checked at once: tag, then a span first for all
        // but groups.
        let fixed = match tag {
            TAG_IDENT => 10,
            TAG_PUNCT => 7,
            TAG_LITERAL => 9,
            TAG_GROUP => 14,
            TAG_END => 1,
            _ => bad_output("a bad token tag"),
        };
        if fixed > b.len() - at {
            bad_output("a truncated token");
        }
        match tag {
            TAG_IDENT => {
                let span = span_at(b, at + 1, spans);
                let len = u32_at(b, at + 6) as usize;
                let text = text_at(b, at + 10, len);
                let ident = if b[at + 5] != 0 { Ident::new_raw(text, span) } else { Ident::new(text, span) };
                trees.push(TokenTree::Ident(ident));
                at += 10 + len;
            }
            TAG_PUNCT => {
                let span = span_at(b, at + 1, spans);
                let spacing = if b[at + 6] != 0 { Spacing::Joint } else { Spacing::Alone };
                let mut punct = Punct::new(b[at + 5] as char, spacing);
                punct.set_span(span);
                trees.push(TokenTree::Punct(punct));
                at += 7;
            }
            TAG_LITERAL => {
                let span = span_at(b, at + 1, spans);
                let len = u32_at(b, at + 5) as usize;
                let text = text_at(b, at + 9, len);
                let Ok(mut literal) = text.parse::<Literal>() else { bad_literal(text) };
                literal.set_span(span);
                trees.push(TokenTree::Literal(literal));
                at += 9 + len;
            }
            TAG_GROUP => {
                let delimiter = match b[at + 1] {
                    0 => Delimiter::Parenthesis,
                    1 => Delimiter::Brace,
                    2 => Delimiter::Bracket,
                    _ => Delimiter::None,
                };
                open.push((trees.len(), delimiter, span_at(b, at + 2, spans)));
                // The delimiters' own spans follow, only checked: a group rebuilt here takes
                // them from its whole span.
                if (u32_at(b, at + 6) & !CALL_SITE_HYGIENE) as usize >= spans.len()
                    || (u32_at(b, at + 10) & !CALL_SITE_HYGIENE) as usize >= spans.len()
                {
                    bad_output("a span index out of range");
                }
                at += 14;
            }
            _ => {
                let Some((start, delimiter, span)) = open.pop() else {
                    return trees.into_iter().collect();
                };
                let inner: TokenStream = trees.split_off(start).into_iter().collect();
                let mut group = Group::new(delimiter, inner);
                group.set_span(span);
                trees.push(TokenTree::Group(group));
                at += 1;
            }
        }
    }
}
