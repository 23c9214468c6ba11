//! The derive behind `faultline`. Depend on `faultline` and write
//! `#[derive(faultline::Error)]`; this crate is its proc-macro half.
//!
//! The expansion itself is done by a C++ engine linked into this crate. This file only
//! moves tokens across: it flattens the input into one byte buffer, keeps every span in
//! a table the engine refers to by index, and rebuilds the engine's output.

use std::mem::MaybeUninit;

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
const TAG_AGAIN: u8 = 5;
// An answer's identifier flags: `r#name`, and one kept for the repeats that follow it.
const IDENT_RAW: u8 = 1;
const IDENT_KEPT: u8 = 2;
// The most identifiers the engine has the shim keep.
const MOST_KEPT: usize = 512;
const CALL_SITE_HYGIENE: u32 = 0x8000_0000;

/// `#[derive(Error)]`: `std::error::Error`, `Display` and `From` for a struct or enum.
///
/// # Panics
///
/// Only on an internal fault of the engine, with its message; the compiler reports it as
/// a failed derive. Misused attributes are compile errors, not panics.
#[proc_macro_derive(Error, attributes(backtrace, error, from, source))]
pub fn derive_error(input: TokenStream) -> TokenStream {
    // 1 KiB holds a typical type's input (some 650 bytes); zeroing 4 KiB up front cost
    // about 3,700 instructions more per derive than the rare doubling it saves.
    let mut encoder = Encoder { bytes: vec![0; 1024], len: 0, spans: Vec::with_capacity(256) };
    encoder.spans.push(Span::call_site());
    encoder.stream(input);
    let at = encoder.len;
    encoder.room(1)[at] = TAG_END;

    let output = call_engine(&encoder.bytes[..at + 1]);
    let bytes = output.bytes();
    assert!(output.status == 0 || !bytes.is_empty(), "internal error in the faultline derive");
    assert!(output.status == 0, "{}", String::from_utf8_lossy(bytes));
    decode(bytes, &encoder.spans)
}

// The engine's answer, read where the engine wrote it and handed back to it to free when
// dropped: no copy, and no `to_vec` for the shim to compile.
struct Output {
    status: i32,
    buffer: *mut u8,
    len: usize,
}

impl Output {
    fn bytes(&self) -> &[u8] {
        if self.buffer.is_null() {
            return &[];
        }
        // SAFETY: the engine wrote `len` bytes at `buffer`, which stays allocated until
        // this value is dropped.
        unsafe { std::slice::from_raw_parts(self.buffer, self.len) }
    }
}

impl Drop for Output {
    fn drop(&mut self) {
        // SAFETY: the buffer came from the engine (or is null) and is freed once.
        unsafe { faultline_free(self.buffer) }
    }
}

fn call_engine(input: &[u8]) -> Output {
    let mut output = Output { status: 0, buffer: std::ptr::null_mut(), len: 0 };
    // SAFETY: the engine reads `input` and writes a buffer it allocated, and its length,
    // into `output`. It catches every exception at its boundary, so nothing unwinds
    // across the call.
    output.status = unsafe { faultline_derive_error(input.as_ptr(), input.len(), &mut output.buffer, &mut output.len) };
    output
}

// Both directions are written for a shim that cargo's dev profile compiles unoptimised:
// every generic helper and closure is a real call there, so each token costs a handful
// of plain slice writes and reads, not a chain of them per byte.

struct Encoder {
    // Zero-filled ahead of `len` and written in place: at opt-level 0 a store is a few
    // instructions, where each `extend_from_slice` costs some three hundred.
    bytes: Vec<u8>,
    len: usize,
    spans: Vec<Span>,
}

impl Encoder {
    // The buffer, with room for `n` bytes more at `len`.
    fn room(&mut self, n: usize) -> &mut [u8] {
        if self.bytes.len() - self.len < n {
            // A new zeroed buffer rather than `resize`, whose generic fill the shim would
            // compile for this one rare call.
            let mut grown = vec![0; self.bytes.len() * 2 + n];
            grown[..self.len].copy_from_slice(&self.bytes[..self.len]);
            self.bytes = grown;
        }
        self.bytes.as_mut_slice()
    }

    // Room for a token's fixed part of `size` bytes, counted in; returns where it starts and
    // the buffer from there. Each caller writes the part through one slice pattern: one
    // length check, where writing by index costs a bounds and an overflow check per byte
    // that the shim compiles and runs at opt-level 0.
    #[inline(always)]
    fn fixed(&mut self, size: usize) -> (usize, &mut [u8]) {
        let at = self.len;
        self.room(size);
        self.len = at + size;
        (at, &mut self.bytes.as_mut_slice()[at..])
    }

    // The engine numbers the spans in the order they are kept here, so none goes across.
    fn keep_span(&mut self, span: Span) {
        // The top bit of an output span is the call-site hygiene flag.
        if self.spans.len() >= CALL_SITE_HYGIENE as usize {
            panic!("more than 2 billion tokens in one derive input");
        }
        self.spans.push(span);
    }

    // The tag, then the text as the token prints (no `String` per token) after a length
    // patched in once it is known.
    fn text(&mut self, tag: u8, token: &dyn std::fmt::Display) {
        let (at, b) = self.fixed(5);
        let [t, ..] = b else { no_room() };
        *t = tag;
        let len_at = at + 1;
        let start = self.len;
        use std::fmt::Write;
        // Patterns and a plain comparison, not `expect` and `u32::try_from`: two generic
        // instances fewer for the shim to compile.
        let Ok(()) = write!(self, "{token}") else { panic!("a token does not print") };
        let len = self.len - start;
        if len > u32::MAX as usize {
            panic!("a token longer than 4 GiB");
        }
        let len = len as u32;
        let [l0, l1, l2, l3, ..] = &mut self.bytes.as_mut_slice()[len_at..] else { no_room() };
        put_u32([l0, l1, l2, l3], len);
    }

    // A stack of the groups being walked instead of a call per group: another macro can
    // hand over tokens nested deeper than the compiler's thread has stack for.
    fn stream(&mut self, stream: TokenStream) {
        // Not `vec![...]`, whose boxed-array path the shim would compile for this one use.
        let mut open = Vec::with_capacity(16);
        open.push(stream.into_iter());
        while let Some(trees) = open.last_mut() {
            let Some(tree) = trees.next() else {
                open.pop();
                if !open.is_empty() {
                    let at = self.len;
                    self.room(1)[at] = TAG_END;
                    self.len = at + 1;
                }
                continue;
            };
            match tree {
                TokenTree::Ident(ident) => {
                    self.keep_span(ident.span());
                    // `r#name` goes over as it prints, prefix and all: the engine takes the
                    // prefix for the flag, where moving the name here cost the shim a loop
                    // to compile.
                    self.text(TAG_IDENT, &ident);
                }
                TokenTree::Punct(punct) => {
                    let joint = matches!(punct.spacing(), Spacing::Joint);
                    self.keep_span(punct.span());
                    let (_, b) = self.fixed(3);
                    let [tag, ch, spacing, ..] = b else { no_room() };
                    *tag = TAG_PUNCT;
                    *ch = punct.as_char() as u8;
                    *spacing = joint as u8;
                }
                TokenTree::Literal(literal) => {
                    self.keep_span(literal.span());
                    self.text(TAG_LITERAL, &literal);
                }
                TokenTree::Group(group) => {
                    let delimiter = match group.delimiter() {
                        Delimiter::Parenthesis => 0,
                        Delimiter::Brace => 1,
                        Delimiter::Bracket => 2,
                        Delimiter::None => 3,
                    };
                    self.keep_span(group.span());
                    self.keep_span(group.span_open());
                    self.keep_span(group.span_close());
                    let (_, b) = self.fixed(2);
                    let [tag, d, ..] = b else { no_room() };
                    *tag = TAG_GROUP;
                    *d = delimiter;
                    open.push(group.stream().into_iter());
                }
            }
        }
    }
}

impl std::fmt::Write for Encoder {
    // Straight to the formatting code std compiled: the default's fast path for a plain
    // string is generic code the shim would compile, and token text never takes it.
    fn write_fmt(&mut self, args: std::fmt::Arguments<'_>) -> std::fmt::Result {
        std::fmt::write(self, args)
    }

    fn write_str(&mut self, s: &str) -> std::fmt::Result {
        let at = self.len;
        let end = at + s.len();
        self.room(s.len())[at..end].copy_from_slice(s.as_bytes());
        self.len = end;
        Ok(())
    }
}

// Little-endian, into the four bytes a slice pattern bound.
#[inline(always)]
fn put_u32(b: [&mut u8; 4], v: u32) {
    let [b0, b1, b2, b3] = b;
    *b0 = v as u8;
    *b1 = (v >> 8) as u8;
    *b2 = (v >> 16) as u8;
    *b3 = (v >> 24) as u8;
}

// `Encoder::fixed` made the room, so this cannot happen.
#[cold]
#[inline(never)]
fn no_room() -> ! {
    panic!("internal error: no room made for a token")
}

#[cold]
#[inline(never)]
fn bad_output(what: &str) -> ! {
    panic!("internal error: {what} in the engine's output")
}

#[cold]
#[inline(never)]
fn truncated() -> ! {
    bad_output("a truncated token")
}

#[cold]
#[inline(never)]
fn bad_literal(text: &str) -> ! {
    panic!("internal error: invalid literal `{text}` in the engine's output")
}

// Always inlined, with plain casts: at opt-level 0 every call and conversion is a call.
#[inline(always)]
fn word(b0: u8, b1: u8, b2: u8, b3: u8) -> u32 {
    b0 as u32 | (b1 as u32) << 8 | (b2 as u32) << 16 | (b3 as u32) << 24
}

#[inline(always)]
fn span_of(raw: u32, spans: &[Span]) -> Span {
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

// The text of `len` bytes at the start of `rest`, checked to be there, and what follows it.
#[inline(always)]
fn text_in(rest: &[u8], len: usize) -> (&str, &[u8]) {
    if len > rest.len() {
        bad_output("a truncated token");
    }
    match std::str::from_utf8(&rest[..len]) {
        Ok(text) => (text, &rest[len..]),
        Err(_) => bad_output("text that is not UTF-8"),
    }
}

// The engine writes one record per stream, each after the records of its groups (see
// `bridge.hpp`), so every tree goes from the bytes straight into its stream, and a group
// takes its stream off the stack of records read. Iterative, so deeply nested output
// cannot exhaust the stack.
fn decode(b: &[u8], spans: &[Span]) -> TokenStream {
    // SAFETY: an array of `MaybeUninit` needs no initialising; only the first `kept_count`
    // entries are ever read.
    let kept = unsafe { MaybeUninit::<[MaybeUninit<Ident>; MOST_KEPT]>::uninit().assume_init() };
    let mut reader = Reader { rest: b, spans, read: Vec::with_capacity(16), kept, kept_count: 0 };
    loop {
        let [n0, n1, n2, n3, ref after @ ..] = *reader.rest else { truncated() };
        reader.rest = after;
        let stream: TokenStream = Record { reader: &mut reader, left: word(n0, n1, n2, n3) as usize }.collect();
        if reader.rest.is_empty() {
            if !reader.read.is_empty() {
                bad_output("a stream that no group takes");
            }
            return stream;
        }
        reader.read.push(stream);
    }
}

struct Reader<'a> {
    // The bytes not read yet.
    rest: &'a [u8],
    spans: &'a [Span],
    // The streams read whose groups are still to come, the next one's last.
    read: Vec<TokenStream>,
    // The identifiers the engine marked as kept, in the order they came, the first
    // `kept_count` of them: an array, not a `Vec`, whose generic code for one more element
    // type the shim would compile, and left unwritten, which costs nothing to set up.
    kept: [MaybeUninit<Ident>; MOST_KEPT],
    kept_count: usize,
}

// An identifier is an interned symbol, a span handle and the raw flag, all plain values
// without drop glue (checked here, at compile time), and its `Clone` is a copy of them; but
// that `Clone`, derived over generic parts, is compiled into the shim at opt-level 0,
// some forty instructions a copy. This is one move of its bytes.
const _: () = assert!(!std::mem::needs_drop::<Ident>());
#[inline(always)]
fn copy_of(ident: &Ident) -> Ident {
    // SAFETY: `Ident` has no drop glue (above), so two bitwise copies of one value are two
    // values, as `clone` would make.
    unsafe { std::ptr::read(ident) }
}

// One record's trees, read as its stream is built.
struct Record<'r, 'a> {
    reader: &'r mut Reader<'a>,
    left: usize,
}

impl Iterator for Record<'_, '_> {
    type Item = TokenTree;

    // The stream is built at its size.
    fn size_hint(&self) -> (usize, Option<usize>) {
        (self.left, Some(self.left))
    }

    fn next(&mut self) -> Option<TokenTree> {
        if self.left == 0 {
            return None;
        }
        self.left -= 1;
        Some(self.reader.tree())
    }

    // What the compiler's `FromIterator` drives: one call per tree into the concatenation,
    // without a `next` and an `Option` around each tree, nor the adapter closure that the
    // default `for_each` wraps around `fold`, which all cost at opt-level 0.
    fn for_each<F: FnMut(TokenTree)>(mut self, mut f: F) {
        // A plain count, not a range, whose iterator is a call per step at opt-level 0.
        while self.left != 0 {
            self.left -= 1;
            f(self.reader.tree());
        }
    }
}

impl Reader<'_> {
    // The next tree of the record being read.
    fn tree(&mut self) -> TokenTree {
        let r = self;
        let spans = r.spans;
        // The tag, then the token's fixed part (a span first for all but groups), taken off
        // the front by one slice pattern of plain bindings: one length check and no index
        // arithmetic, which the shim compiles and runs at opt-level 0. One pattern per
        // statement, so the compiler's exhaustiveness check stays trivial.
        let [tag, ref after @ ..] = *r.rest else { truncated() };
        match tag {
            TAG_IDENT => {
                let [s0, s1, s2, s3, flags, l0, l1, l2, l3, ref after @ ..] = *after else { truncated() };
                let span = span_of(word(s0, s1, s2, s3), spans);
                let (text, after) = text_in(after, word(l0, l1, l2, l3) as usize);
                r.rest = after;
                let ident = if flags & IDENT_RAW != 0 { Ident::new_raw(text, span) } else { Ident::new(text, span) };
                if flags & IDENT_KEPT != 0 {
                    if r.kept_count == MOST_KEPT {
                        bad_output("too many kept identifiers");
                    }
                    r.kept[r.kept_count] = MaybeUninit::new(copy_of(&ident));
                    r.kept_count += 1;
                }
                TokenTree::Ident(ident)
            }
            // A copy of a kept identifier: no interning and no identifier check again.
            TAG_AGAIN => {
                let [s0, s1, s2, s3, k0, k1, k2, k3, ref after @ ..] = *after else { truncated() };
                r.rest = after;
                let k = word(k0, k1, k2, k3) as usize;
                if k >= r.kept_count {
                    bad_output("a repeat of no kept identifier");
                }
                // SAFETY: the first `kept_count` entries are written, and an `Ident` copied
                // as bytes is a copy (`copy_of`).
                let mut ident = unsafe { r.kept[k].assume_init_read() };
                ident.set_span(span_of(word(s0, s1, s2, s3), spans));
                TokenTree::Ident(ident)
            }
            TAG_PUNCT => {
                let [s0, s1, s2, s3, ch, joint, ref after @ ..] = *after else { truncated() };
                r.rest = after;
                let spacing = if joint != 0 { Spacing::Joint } else { Spacing::Alone };
                let mut punct = Punct::new(ch as char, spacing);
                // A new punct has the call site's span, which most of the output's have.
                if s0 | s1 | s2 | s3 != 0 {
                    punct.set_span(span_of(word(s0, s1, s2, s3), spans));
                }
                TokenTree::Punct(punct)
            }
            TAG_LITERAL => {
                let [s0, s1, s2, s3, l0, l1, l2, l3, ref after @ ..] = *after else { truncated() };
                let span = span_of(word(s0, s1, s2, s3), spans);
                let (text, after) = text_in(after, word(l0, l1, l2, l3) as usize);
                r.rest = after;
                // A one-digit integer (a tuple field's index, mostly) is made without the
                // compiler lexing it in a source file of its own, which costs some 4,000
                // instructions a literal: the same kind, text and no suffix.
                let mut literal = match *text.as_bytes() {
                    [digit @ b'0'..=b'9'] => Literal::usize_unsuffixed((digit - b'0') as usize),
                    _ => {
                        let Ok(literal) = text.parse::<Literal>() else { bad_literal(text) };
                        literal
                    }
                };
                literal.set_span(span);
                TokenTree::Literal(literal)
            }
            TAG_GROUP => {
                let [delimiter, s0, s1, s2, s3, ref after @ ..] = *after else { truncated() };
                r.rest = after;
                let delimiter = match delimiter {
                    0 => Delimiter::Parenthesis,
                    1 => Delimiter::Brace,
                    2 => Delimiter::Bracket,
                    _ => Delimiter::None,
                };
                let Some(stream) = r.read.pop() else { bad_output("a group without its stream") };
                let mut group = Group::new(delimiter, stream);
                // Its delimiters' spans too, from the whole one.
                group.set_span(span_of(word(s0, s1, s2, s3), spans));
                TokenTree::Group(group)
            }
            _ => bad_output("a bad token tag"),
        }
    }
}
